/*
 * Splits BaseString at BreakString into StringList and joins StringList back into BaseString.
 */
#include "engine/match/brk_apart.h"

namespace engine {

// An empty separator never splits. For example, "a;;b;" with ";" gives a and b, or a, "", b and ""
// when AllowEmptyString is set.
void TBrkApart::BreakApart() {
  StringList.clear();
  std::string_view rest = BaseString;
  for (;;) {
    size_t p = BreakString.empty() ? std::string_view::npos : rest.find(BreakString);
    std::string_view piece = p == std::string_view::npos ? rest : rest.substr(0, p);
    if (!piece.empty() || AllowEmptyString) StringList.emplace_back(piece);
    if (p == std::string_view::npos) break;
    rest.remove_prefix(p + BreakString.size());
  }
}

// The first piece is written even when empty. Dropped pieces add no separator, so joins never
// double one.
void TBrkApart::JoinParts() {
  BaseString.clear();
  if (StringList.empty()) return;
  BaseString = StringList.front();
  for (size_t i = 1; i < StringList.size(); ++i) {
    if (StringList[i].empty() && !AllowEmptyString) continue;
    BaseString += BreakString;
    BaseString += StringList[i];
  }
}

}  // namespace engine
