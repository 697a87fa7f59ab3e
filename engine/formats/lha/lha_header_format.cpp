/*
 * Builds and reads the writer's LHA entry headers. EncodeLhaHeader lays out a level-0 or level-1
 * header, moving the folder into an extended header at level 1, and fills in the size byte and the
 * sum last. ReadLhaHeader wraps the stream in StreamSource so that the shared ByteSource parser
 * does the decoding, then turns its result codes into false or exceptions and copies the fields
 * into a record. The TCompress functions read that format's headers into the same record.
 */
#include "engine/formats/lha/lha_header_format.h"

#include <cstring>

#include "engine/core/byte_source.h"
#include "engine/core/stored_name.h"
#include "engine/formats/lha/comp_lha_errors.h"
#include "engine/formats/lha/lha_header.h"

namespace engine {

namespace {

void Append16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
void Append32(std::vector<uint8_t>& v, uint64_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

uint8_t SumOf(const uint8_t* p, size_t n) {
  unsigned s = 0;
  for (size_t i = 0; i < n; ++i) s += p[i];
  return static_cast<uint8_t>(s);
}

// Folder part (up to and including the last "\" or ":") and file name.
size_t FolderLength(const std::string& name) {
  // A drive prefix counts as folder, so "C:FILE" gives 2.
  size_t cut = name.find_last_of("\\:");
  return cut == std::string::npos ? 0 : cut + 1;
}

}  // namespace

bool LhaNameFits(const std::string& name, unsigned level) {
  // Level 0 keeps the whole name in the name field; level 1 keeps only the file part there, and
  // the folder goes into an extended header whose 16-bit size also counts its type byte and
  // next-size field.
  if ((level & 0x7F) == 0) return name.size() <= kLhaMaxLevel0Name;
  size_t folder = FolderLength(name);
  return name.size() - folder <= kLhaMaxLevel1Name && folder + 3 <= 0xFFFF;
}

std::vector<uint8_t> EncodeLhaHeader(const LhaHeaderRecord& record, uint16_t crc, const std::string& name) {
  const bool level1 = record.Level() == 1;
  std::string field = name, folder;
  uint64_t packed = record.packedSize;
  uint8_t attribute = record.attribute;
  if (level1) {
    size_t cut = FolderLength(name);
    folder = name.substr(0, cut);
    field = name.substr(cut);
    for (char& c : folder)
      if (c == '\\') c = '\xFF';
    // Each extended header adds a type byte and a 2-byte next size to its data, and at level 1 all
    // of them lie inside the packed size: the attribute header is 2 + 3 = 5 bytes, and a folder
    // "DOCS\" adds 5 + 3 = 8.
    if (record.attribute != 0) packed += 5;
    if (!folder.empty()) packed += folder.size() + 3;
    // The real attribute travels in the 0x40 header, so the fixed byte carries only 0x20.
    attribute = 0x20;
  } else {
    attribute |= 0x20;
  }
  std::vector<uint8_t> h;
  h.reserve(kLhaFixedHeader + field.size() + folder.size() + 16);
  h.push_back(0);  // size and sum are filled in below
  h.push_back(0);
  // A method shorter than five characters is padded with spaces so the later fields keep their
  // offsets.
  for (int i = 0; i < 5; ++i) h.push_back(i < static_cast<int>(record.method.size()) ? record.method[i] : ' ');
  Append32(h, packed);
  Append32(h, record.originalSize);
  Append16(h, record.time);
  Append16(h, record.date);
  h.push_back(attribute);
  h.push_back(record.level);
  h.push_back(static_cast<uint8_t>(field.size()));
  h.insert(h.end(), field.begin(), field.end());
  Append16(h, crc);
  // Counted from offset 2: 20 fixed bytes, the name and the CRC. "README.TXT" gives 32, and level
  // 1 adds the OS id and the first extended size for 35.
  size_t headerSize = 22 + field.size();
  if (level1) {
    h.push_back(record.osId.value_or(ValidUtf8(name) ? 'M' : 'U'));
    headerSize += 3;
    // First extended-header size, then each header: type, data, size of the next.
    size_t firstSizeAt = h.size();
    Append16(h, 0);
    size_t nextSizeAt = firstSizeAt;
    // Patches the pending size slot with this header's size, then leaves a zero slot that ends the
    // chain unless another header follows.
    auto extended = [&](uint8_t type, const std::string& data) {
      uint32_t size = static_cast<uint32_t>(data.size() + 3);
      h[nextSizeAt] = static_cast<uint8_t>(size);
      h[nextSizeAt + 1] = static_cast<uint8_t>(size >> 8);
      h.push_back(type);
      h.insert(h.end(), data.begin(), data.end());
      nextSizeAt = h.size();
      Append16(h, 0);
    };
    if (record.attribute != 0) {
      uint8_t a = static_cast<uint8_t>(record.attribute | 0x20);
      extended(0x40, std::string{static_cast<char>(a), '\0'});
    }
    if (!folder.empty()) extended(0x02, folder);
  }
  // Done last, since at level 1 the sum covers the first extended-header size that the lambda
  // patched in; the extended headers themselves lie outside the counted bytes.
  h[0] = static_cast<uint8_t>(headerSize);
  h[1] = SumOf(h.data() + 2, headerSize);
  return h;
}

namespace {

// The writer's file seen as a random-access source, so that its headers are read by the one
// LHA header parser.
class StreamSource : public ByteSource {
 public:
  explicit StreamSource(FileStream& in) : in_(in) {}
  int64_t Size() const override { return static_cast<int64_t>(in_.Size()); }
  size_t ReadAt(int64_t off, void* dst, size_t n) override {
    if (off < 0) return 0;
    in_.Seek(static_cast<uint64_t>(off));
    return in_.Read(dst, n);
  }

 private:
  FileStream& in_;
};

}  // namespace

bool ReadLhaHeader(FileStream& in, LhaHeaderRecord& r, uint16_t& crc, std::string& name) {
  StreamSource source(in);
  LhaHeader h;
  switch (ReadLhaHeader(source, static_cast<int64_t>(in.Position()), h)) {
    case LhaRead::Ok:
      break;
    case LhaRead::End:
      return false;
    case LhaRead::Unsupported:
      throw ECompLHAInvalidHeaderLevel("Unsupported header level in archive: " + std::to_string(h.level));
    case LhaRead::Truncated:
      // A header cut anywhere is damage: rewriting the archive would drop what follows.
    case LhaRead::Damaged:
    case LhaRead::BadHeader:
      throw ECompLHAInvalidHeader(lha_text::kExtendedHeaderEnd);
  }
  // The extractors read level 2 too, but the writer keeps and rewrites only levels 0 and 1.
  if (h.level == 2)
    throw ECompLHAInvalidHeaderLevel("Unsupported header level in archive: " + std::to_string(h.level));
  if (!h.SumMatches())
    throw ECompLHABadChecksum(std::string(h.level == 1 ? "Bad checksum in LHA archive header: "
                                                       : "Bad checksum in LHARC archive header: ") +
                              std::to_string(h.computedSum));
  // The OS id is not checked: other writers put their own there (jlha writes 0), and nothing in
  // the entry depends on it.
  r = LhaHeaderRecord{};
  r.headerSize = static_cast<uint8_t>(h.headerSize);
  r.headerSum = h.storedSum;
  r.method = h.method;
  r.packedSize = h.packed;
  r.originalSize = h.original;
  r.time = static_cast<uint16_t>(h.dosDateTime);
  r.date = static_cast<uint16_t>(h.dosDateTime >> 16);
  // At level 1 an attribute header, when present, overrides the fixed byte.
  r.attribute = h.extendedAttribute.value_or(h.attribute);
  // Bit 7 is put back so that Scrambled() sees what the stored level byte said.
  r.level = static_cast<uint8_t>(h.level | (h.scrambled ? 0x80 : 0));
  if (h.level == 1) r.osId = h.osId;
  crc = h.crc;
  name = h.name;
  // Past any level-1 extended headers, so the caller reads exactly packedSize data bytes.
  in.Seek(static_cast<uint64_t>(h.dataPos));
  return true;
}

bool IsTCompressArchive(FileStream& in) {
  uint64_t start = in.Position();
  uint8_t h[21];
  if (!in.ReadExact(h, sizeof h) || std::memcmp(h, "SPIS\x1A", 5) != 0) {
    // The caller can read the stream again from the same place.
    in.Seek(start);
    return false;
  }
  if (h[12] != 1) throw ECompLHAInvalidHeader("TCompress archive type must be multi-file");
  return true;
}

bool ReadTCompressHeader(FileStream& in, LhaHeaderRecord& r, uint16_t& check, std::string& name) {
  uint8_t h[25];
  if (!in.ReadExact(h, sizeof h)) return false;
  int16_t nameLength = static_cast<int16_t>(Get16(h));
  if (nameLength < 0) return false;
  name.resize(static_cast<size_t>(nameLength));
  if (!in.ReadExact(name.data(), name.size())) return false;
  // A positive value in the last four bytes marks a locked archive.
  if (static_cast<int32_t>(Get32(h + 21)) > 0)
    throw ECompLHAUnrecognizedCompressionMethod("Sorry - can't handle locked TCompress archives");
  // Indexed by byte 16 of the file header: 4 gives "-lh5-"; index 3 has no method, so it and
  // anything above 4 are refused.
  static const char* const kMethods[] = {"-lh0-", "-rle-", "-lh1-", nullptr, "-lh5-"};
  if (h[16] > 4 || !kMethods[h[16]])
    throw ECompLHAUnrecognizedCompressionMethod("Sorry - can't handle custom TCompress compression method");
  r = LhaHeaderRecord{};
  r.method = kMethods[h[16]];
  uint32_t dateTime = Get32(h + 2);
  r.time = static_cast<uint16_t>(dateTime);
  r.date = static_cast<uint16_t>(dateTime >> 16);
  r.attribute = h[6];
  int32_t original = static_cast<int32_t>(Get32(h + 8)), packed = static_cast<int32_t>(Get32(h + 12));
  r.originalSize = original < 0 ? 0 : static_cast<uint64_t>(original);
  r.packedSize = packed < 0 ? 0 : static_cast<uint64_t>(packed);
  check = static_cast<uint16_t>(Get16(h + 17));
  return true;
}

}  // namespace engine
