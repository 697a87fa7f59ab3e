#pragma once
#include <cstdint>
#include <string_view>

namespace engine {

// Whole-text wildcard match: "*" is any run of characters, "?" exactly one. Without
// caseSensitive the letters a to z compare as capitals. Text and pattern end at a NUL, as the
// zero-terminated buffers of the original matcher did. Greedy with backtracking to the last
// star: O(text x pattern) at worst, whatever the number of stars. "?" takes one UTF-8 character.
bool WildcardMatch(std::string_view text, std::string_view pattern, bool caseSensitive);

// Steps (positions of the text visited) taken by this thread's WildcardMatch calls so far:
// the measure of its cost that complexity tests compare with text x pattern.
uint64_t WildcardSteps();

}  // namespace engine
