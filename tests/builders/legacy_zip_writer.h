#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testenc {

// One entry of a test ZIP: its name, method, flags and both forms of its data.
struct ZipEntrySpec {
  std::string name;
  uint16_t method = 0;
  uint16_t flags = 0;
  std::vector<uint8_t> plain;
  std::vector<uint8_t> packed;
};

// A whole ZIP archive (local headers, central directory, end record) holding the entries as given.
std::vector<uint8_t> BuildZip(const std::vector<ZipEntrySpec>& entries);

// Compresses plain with a method named "shrink" (or "shrink-cN": a partial clear every N codes), "reduce1".."reduce4", "implode4k",
// "implode8k", "implode4k-lit" or "implode8k-lit" (each may end in "-flat": trees of equal code
// lengths); false for an unknown name.
bool PackWithMethod(const std::string& methodName, ZipEntrySpec& entry);

}  // namespace testenc
