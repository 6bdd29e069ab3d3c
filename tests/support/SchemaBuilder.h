// Small table layouts for tests, laid out field by field in record order:
//
//   const TableSchema schema = SchemaBuilder("Mini")
//                                  .Field("编号", FieldKind::Int32)
//                                  .Field("名称", FieldKind::Text, 8)
//                                  .Fixed(FieldKind::Int32, -1)
//                                  .Memo("说明", 8)
//                                  .Build();
//
// Each field or fixed field starts where the one before ends; boxes are
// named Edit1, Edit2, … and Memo1, …, their labels Label1, … The first two
// fields are the list's columns; the help memo is the memo after the
// table's own.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "schemas/FieldKinds.h"
#include "schemas/TableSchema.h"

namespace tbl::test {

class SchemaBuilder {
 public:
  explicit SchemaBuilder(std::string name) {
    schema_.name = std::move(name);
    schema_.fileName = schema_.name + ".tbl";
  }

  // A box field of `kind`, `width` bytes wide (the kind's own width when
  // 0); without a label when `label` is empty.
  SchemaBuilder& Field(std::string label, FieldKind kind, uint32_t width = 0) {
    return Add(std::move(label), kind, width, ControlKind::Edit);
  }
  // A memo box's text field.
  SchemaBuilder& Memo(std::string label, uint32_t width) {
    return Add(std::move(label), FieldKind::Text, width, ControlKind::Memo);
  }
  // The last field's parse default.
  SchemaBuilder& ParseDefault(int64_t value) {
    schema_.fields.back().parseDefault = value;
    return *this;
  }
  // A field no box shows, holding `number`.
  SchemaBuilder& Fixed(FieldKind kind, int64_t number) {
    const uint32_t width = KindWidth(kind);
    schema_.fixed.push_back(FixedField{end_, width, kind, number, ""});
    end_ += width;
    return *this;
  }
  // `bytes` that nothing describes.
  SchemaBuilder& Gap(uint32_t bytes) {
    end_ += bytes;
    return *this;
  }

  TableSchema Build() const {
    TableSchema schema = schema_;
    schema.recordSize = end_;
    for (size_t c = 0; c < 2 && c < schema.fields.size(); ++c) {
      const FieldSpec& field = schema.fields[c];
      schema.columns[c] = {field.name(), field.offset, field.kind, c == 0 ? 60 : 100};
    }
    schema.helpMemo = "Memo" + std::to_string(memos_ + 1);
    return schema;
  }

 private:
  SchemaBuilder& Add(std::string label, FieldKind kind, uint32_t width, ControlKind box) {
    FieldSpec field;
    field.control = box == ControlKind::Memo ? "Memo" + std::to_string(++memos_)
                                             : "Edit" + std::to_string(++edits_);
    if (!label.empty()) field.labelControl = "Label" + std::to_string(++labels_);
    field.label = std::move(label);
    field.offset = end_;
    field.width = width != 0 ? width : KindWidth(kind);
    field.kind = kind;
    field.controlKind = box;
    end_ += field.width;
    schema_.fields.push_back(std::move(field));
    return *this;
  }

  TableSchema schema_;
  uint32_t end_ = 0;
  int edits_ = 0;
  int memos_ = 0;
  int labels_ = 0;
};

}  // namespace tbl::test
