#pragma once
#include <string>
#include <vector>

namespace engine {

// Splits a text at a separator into a list of pieces and joins a list back into one text.
class TBrkApart {
 public:
  std::string BaseString;   // the joined text
  std::string BreakString;  // the separator
  bool AllowEmptyString = false;
  std::vector<std::string> StringList;  // the pieces

  // Fills StringList from BaseString. Empty pieces are dropped unless AllowEmptyString.
  void BreakApart();
  // Makes BaseString from StringList: the first string always, empty later ones only when
  // AllowEmptyString, each after BreakString.
  void JoinParts();
};

}  // namespace engine
