// Readable names for parameterised cases. CTest lists every case by the name
// these give, and a failing case is printed by its PrintTo, so neither shows
// a case's raw bytes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "schemas/Catalogue.h"
#include "schemas/FieldKinds.h"

namespace tbl::test {

// A case named by its `name` member.
struct ByName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return std::string(info.param.name);
  }
};

// A case of one built-in table, given as its place in the catalogue.
struct ByTableName {
  std::string operator()(const ::testing::TestParamInfo<int>& info) const {
    return Catalogue()[static_cast<size_t>(info.param)]->name;
  }
};

// A case of one field kind, named by the kind and its place in the list
// (several cases share a kind).
struct ByKindAndPlace {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return std::string(KindName(info.param.kind)) + "_" + std::to_string(info.index);
  }
};

}  // namespace tbl::test
