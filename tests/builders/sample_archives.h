#pragma once
#include <string>
#include <vector>

namespace testbuild {

// The hand-made sample archives that the tests list and that make_test_archive writes out
// for checking with independent readers. Formats: bh, ha, lha, rar4, rar5, zoo, pak, cab.
std::string SampleArchive(const std::string& format);
std::vector<std::string> SampleFormats();

}  // namespace testbuild
