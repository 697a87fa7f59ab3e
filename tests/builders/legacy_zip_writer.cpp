/*
 * BuildZip writes each entry's local header and data while gathering its central record in a
 * second buffer, then appends that directory and the end record. PackWithMethod reads a method
 * name and fills in the entry's method, flags and packed bytes, which BuildZip writes as given.
 */
#include "legacy_zip_writer.h"

#include "engine/crc.h"
#include "tests/builders/little_endian.h"
#include "implode_encoder.h"
#include "reduce_encoder.h"
#include "shrink_encoder.h"

namespace testenc {
namespace {

// All entries share one fixed timestamp, packed as hour<<11|minute<<5 and
// (year-1980)<<9|month<<5|day.
constexpr uint16_t kDosTime = (12 << 11) | (30 << 5), kDosDate = ((2000 - 1980) << 9) | (6 << 5) | 15;

}  // namespace

std::vector<uint8_t> BuildZip(const std::vector<ZipEntrySpec>& entries) {
  std::vector<uint8_t> zip, central;
  for (const auto& e : entries) {
    // The CRC and uncompressed size describe plain and the compressed size describes packed;
    // nothing here checks that one decodes to the other.
    uint32_t crc = engine::Crc32Of(e.plain.data(), e.plain.size());
    uint32_t offset = static_cast<uint32_t>(zip.size());
    // Local and central records share these fields in this order, so one lambda writes both.
    auto common = [&](std::vector<uint8_t>& v) {
      testbuild::Append16(v, 10);  // version needed: 1.0
      testbuild::Append16(v, e.flags);
      testbuild::Append16(v, e.method);
      testbuild::Append16(v, kDosTime);
      testbuild::Append16(v, kDosDate);
      testbuild::Append32(v, crc);
      testbuild::Append32(v, static_cast<uint32_t>(e.packed.size()));
      testbuild::Append32(v, static_cast<uint32_t>(e.plain.size()));
      testbuild::Append16(v, static_cast<uint32_t>(e.name.size()));
      testbuild::Append16(v, 0);  // extra field
    };
    testbuild::Append32(zip, 0x04034B50);
    common(zip);
    zip.insert(zip.end(), e.name.begin(), e.name.end());
    zip.insert(zip.end(), e.packed.begin(), e.packed.end());

    testbuild::Append32(central, 0x02014B50);
    testbuild::Append16(central, 10);  // made by: MS-DOS, 1.0
    common(central);
    testbuild::Append16(central, 0);  // comment
    testbuild::Append16(central, 0);  // disk
    testbuild::Append16(central, 0);  // internal attributes
    testbuild::Append32(central, 0);  // external attributes
    testbuild::Append32(central, offset);
    central.insert(central.end(), e.name.begin(), e.name.end());
  }
  // The central directory follows the last local entry; the end record gives its size and this
  // offset.
  uint32_t cdOffset = static_cast<uint32_t>(zip.size());
  zip.insert(zip.end(), central.begin(), central.end());
  testbuild::Append32(zip, 0x06054B50);
  testbuild::Append16(zip, 0);
  testbuild::Append16(zip, 0);
  testbuild::Append16(zip, static_cast<uint32_t>(entries.size()));
  testbuild::Append16(zip, static_cast<uint32_t>(entries.size()));
  testbuild::Append32(zip, static_cast<uint32_t>(central.size()));
  testbuild::Append32(zip, cdOffset);
  testbuild::Append16(zip, 0);
  return zip;
}

bool PackWithMethod(const std::string& m, ZipEntrySpec& e) {
  if (m.compare(0, 6, "shrink") == 0) {
    ShrinkOptions o;
    // Text after "shrink-c" is read as the clear interval, so "shrink-c100" sets clearEvery to
    // 100; a tail not starting with "-c" returns false, and so does a bare "shrink-c".
    if (m.size() > 8 && m.compare(6, 2, "-c") == 0) o.clearEvery = std::stoul(m.substr(8));
    else if (m.size() != 6) return false;
    e.method = 1;
    e.packed = Shrink(e.plain, o);
    return true;
  }
  if (m.size() == 7 && m.compare(0, 6, "reduce") == 0 && m[6] >= '1' && m[6] <= '4') {
    int factor = m[6] - '0';
    e.method = static_cast<uint16_t>(1 + factor);
    e.packed = Reduce(e.plain, factor);
    return true;
  }
  if (m.compare(0, 7, "implode") == 0) {
    ImplodeOptions o;
    std::string rest = m.substr(7);
    // Suffixes are stripped from the end, "-flat" first and then "-lit", so "implode8k-lit-flat"
    // is accepted but "implode8k-flat-lit" is not.
    if (rest.size() >= 5 && rest.compare(rest.size() - 5, 5, "-flat") == 0) {
      o.flatTrees = true;
      rest.resize(rest.size() - 5);
    }
    if (rest.size() >= 4 && rest.compare(rest.size() - 4, 4, "-lit") == 0) {
      o.literalTree = true;
      rest.resize(rest.size() - 4);
    }
    if (rest == "8k") o.window8k = true;
    else if (rest != "4k") return false;
    e.method = 6;
    e.flags = ImplodeFlags(o);
    e.packed = Implode(e.plain, o);
    return true;
  }
  return false;
}

}  // namespace testenc
