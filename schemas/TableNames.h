// The names that set apart tables sharing one record layout.
#pragma once

#include <string>

namespace tbl {

struct TableNames {
  std::string name;         // "BlueObjectBase"
  std::string fileName;     // "BlueObjectBase.tbl"
  std::string editorClass;  // "TBlueObjectBase"
  std::string unit;         // "UnitBlue"
  std::string formName;     // "BlueObjectBase"
};

}  // namespace tbl
