#include "engine/formats/lha/lha_header_format.h"

#include <cstring>

#include "engine/formats/lha/comp_lha_errors.h"

namespace engine {

namespace {

void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint64_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
uint32_t Get16(const uint8_t* p) { return p[0] | uint32_t{p[1]} << 8; }
uint32_t Get32(const uint8_t* p) { return Get16(p) | Get16(p + 2) << 16; }

uint8_t SumOf(const uint8_t* p, size_t n) {
  unsigned s = 0;
  for (size_t i = 0; i < n; ++i) s += p[i];
  return static_cast<uint8_t>(s);
}

// Folder part (up to and including the last "\" or ":") and file name.
size_t FolderLength(const std::string& name) {
  size_t cut = name.find_last_of("\\:");
  return cut == std::string::npos ? 0 : cut + 1;
}

}  // namespace

bool LhaNameFits(const std::string& name, unsigned level) {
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
    if (record.attribute != 0) packed += 5;
    if (!folder.empty()) packed += folder.size() + 3;
    attribute = 0x20;
  } else {
    attribute |= 0x20;
  }
  std::vector<uint8_t> h;
  h.reserve(kLhaFixedHeader + field.size() + folder.size() + 16);
  h.push_back(0);  // size and sum are filled in below
  h.push_back(0);
  for (int i = 0; i < 5; ++i) h.push_back(i < static_cast<int>(record.method.size()) ? record.method[i] : ' ');
  Put32(h, packed);
  Put32(h, record.originalSize);
  Put16(h, record.time);
  Put16(h, record.date);
  h.push_back(attribute);
  h.push_back(record.level);
  h.push_back(static_cast<uint8_t>(field.size()));
  h.insert(h.end(), field.begin(), field.end());
  Put16(h, crc);
  size_t headerSize = 22 + field.size();
  if (level1) {
    h.push_back('M');
    headerSize += 3;
    // First extended-header size, then each header: type, data, size of the next.
    size_t firstSizeAt = h.size();
    Put16(h, 0);
    size_t nextSizeAt = firstSizeAt;
    auto extended = [&](uint8_t type, const std::string& data) {
      uint32_t size = static_cast<uint32_t>(data.size() + 3);
      h[nextSizeAt] = static_cast<uint8_t>(size);
      h[nextSizeAt + 1] = static_cast<uint8_t>(size >> 8);
      h.push_back(type);
      h.insert(h.end(), data.begin(), data.end());
      nextSizeAt = h.size();
      Put16(h, 0);
    };
    if (record.attribute != 0) {
      uint8_t a = static_cast<uint8_t>(record.attribute | 0x20);
      extended(0x40, std::string{static_cast<char>(a), '\0'});
    }
    if (!folder.empty()) extended(0x02, folder);
  }
  h[0] = static_cast<uint8_t>(headerSize);
  h[1] = SumOf(h.data() + 2, headerSize);
  return h;
}

bool ReadLhaHeader(LhaFileStream& in, LhaHeaderRecord& r, uint16_t& crc, std::string& name) {
  uint8_t fixed[kLhaFixedHeader];
  if (!in.ReadExact(fixed, sizeof fixed)) return false;
  r.headerSize = fixed[0];
  r.headerSum = fixed[1];
  r.method.assign(reinterpret_cast<const char*>(fixed + 2), 5);
  r.packedSize = Get32(fixed + 7);
  r.originalSize = Get32(fixed + 11);
  r.time = static_cast<uint16_t>(Get16(fixed + 15));
  r.date = static_cast<uint16_t>(Get16(fixed + 17));
  r.attribute = fixed[19];
  r.level = fixed[20];
  std::vector<uint8_t> rest(fixed[21] + 2u);
  if (!in.ReadExact(rest.data(), rest.size())) return false;
  name.assign(reinterpret_cast<const char*>(rest.data()), fixed[21]);
  crc = static_cast<uint16_t>(Get16(rest.data() + fixed[21]));

  // The header sum covers headerSize bytes from offset 2: the fixed part, name and CRC, and at
  // level 1 also the OS id and the first extended-header size.
  std::vector<uint8_t> summed(fixed + 2, fixed + kLhaFixedHeader);
  summed.insert(summed.end(), rest.begin(), rest.end());
  auto sumOk = [&](uint8_t& computed) {
    if (summed.size() < r.headerSize) return false;
    computed = SumOf(summed.data(), r.headerSize);
    return computed == r.headerSum;
  };
  uint8_t computed = 0;
  // Bytes the header size counts behind the CRC: none at level 0 unless another writer added an
  // extension area; at level 1 the OS id and the first extended-header size (at its end).
  const size_t counted = 22u + fixed[21];
  const size_t behind = r.headerSize > counted ? r.headerSize - counted : 0;
  if (r.Level() == 1) {
    std::vector<uint8_t> tail(behind < 3 ? 3 : behind);
    if (!in.ReadExact(tail.data(), tail.size())) throw ECompLHAInvalidHeader(lha_text::kExtendedHeaderEnd);
    summed.insert(summed.end(), tail.begin(), tail.end());
    if (!sumOk(computed))
      throw ECompLHABadChecksum("Bad checksum in LHA archive header: " + std::to_string(computed));
    // The OS id is not checked: other writers put their own there (jlha writes 0), and nothing
    // in the entry depends on it.
    uint64_t extendedBytes = 0;
    uint32_t size = Get16(&tail[tail.size() - 2]);
    std::string folder;
    while (size != 0) {
      if (size < 3) throw ECompLHAInvalidHeader(lha_text::kExtendedHeaderEnd);
      std::vector<uint8_t> body(size);  // type, data, next size
      if (!in.ReadExact(body.data(), size)) throw ECompLHAInvalidHeader(lha_text::kExtendedHeaderEnd);
      extendedBytes += size;
      const uint8_t* data = body.data() + 1;
      size_t dataLength = size - 3;
      if (body[0] == 0x02) {
        folder.assign(reinterpret_cast<const char*>(data), dataLength);
        for (char& c : folder)
          if (c == '\xFF') c = '\\';
      } else if (body[0] == 0x40 && dataLength >= 2) {
        r.attribute = data[0];
      }
      size = Get16(body.data() + size - 2);
    }
    name = folder + name;
    r.packedSize = r.packedSize >= extendedBytes ? r.packedSize - extendedBytes : 0;
  } else if (r.Level() == 0) {
    std::vector<uint8_t> extension(behind);
    if (!in.ReadExact(extension.data(), behind)) return false;
    summed.insert(summed.end(), extension.begin(), extension.end());
    if (!sumOk(computed))
      throw ECompLHABadChecksum("Bad checksum in LHARC archive header: " + std::to_string(computed));
  } else {
    throw ECompLHAInvalidHeaderLevel("Unsupported header level in archive: " + std::to_string(r.level));
  }
  return true;
}

bool IsTCompressArchive(LhaFileStream& in) {
  uint64_t start = in.Position();
  uint8_t h[21];
  if (!in.ReadExact(h, sizeof h) || std::memcmp(h, "SPIS\x1A", 5) != 0) {
    in.Seek(start);
    return false;
  }
  if (h[12] != 1) throw ECompLHAInvalidHeader("TCompress archive type must be multi-file");
  return true;
}

bool ReadTCompressHeader(LhaFileStream& in, LhaHeaderRecord& r, uint16_t& check, std::string& name) {
  uint8_t h[25];
  if (!in.ReadExact(h, sizeof h)) return false;
  int16_t nameLength = static_cast<int16_t>(Get16(h));
  if (nameLength < 0) return false;
  name.resize(static_cast<size_t>(nameLength));
  if (!in.ReadExact(name.data(), name.size())) return false;
  if (static_cast<int32_t>(Get32(h + 21)) > 0)
    throw ECompLHAUnrecognizedCompressionMethod("Sorry - can't handle locked TCompress archives");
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
