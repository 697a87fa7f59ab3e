#include "engine/detect/detect.h"

#include <cctype>

#include "engine/core/archive_input.h"
#include "engine/detect/elf_image.h"
#include "engine/detect/pe_string_resources.h"
#include "engine/formats/lha/lha_header.h"
#include "engine/formats/tar/tar_header.h"
#include "engine/formats/zip/zip_records.h"

namespace engine {

namespace {

constexpr int kProgram = 0, kPlain = 1;

// An LHA header starts with its size and a checksum byte, and these two bytes can be anything:
// the time of day alone turned a jlha archive into "gzip" (1F 8B) or "pack" (1F 1E). Where the
// method id follows ("-l" at byte 2) and a whole header with a matching checksum reads there,
// the file is LHA whatever the first two bytes also resemble.
bool IsWholeLhaHeader(ByteSource& src, const uint8_t* head) {
  if (head[2] != '-' || head[3] != 'l') return false;
  LhaHeader h;
  if (ReadLhaHeader(src, 0, h) != LhaRead::Ok || h.method.size() != 5 || h.method[4] != '-') return false;
  // Levels 0 and 1 carry the checksum byte; a level-2 header holds its size in those bytes.
  return h.level == 2 || h.SumMatches();
}

// Reads a signature at off and classifies it as found inside a program; Unknown on a short read.
TArcType ClassifyInProgramAt(ByteSource& src, int64_t off, int64_t& start) {
  uint8_t sig[4];
  if (!src.ReadExact(off, sig, 4)) return TArcType::Unknown;
  return ClassifySignature(kProgram, Get32(sig), start);
}

// String resources 1 to 4 of a program may name the offset of its archive (at most 5 digits).
bool FindByStringResources(ByteSource& src, DetectResult& r) {
  PeStringResources resources(src);
  for (uint32_t id = 1; id <= 4; ++id) {
    auto text = resources.Get(id, 5);
    if (!text || text->empty() || DigitsOnly(*text).empty()) return false;
    int64_t value = std::stoll(*text);
    if (value >= r.archiveSize) return false;
    r.archiveStart = value;
    r.type = ClassifyInProgramAt(src, value, r.archiveStart);
    if (r.type != TArcType::Unknown) {
      if (id == 2) r.sfxArchiveOffset = r.archiveStart;
      r.archiveStart += 1;
      return true;
    }
  }
  return false;
}

// The archive may follow the program image, which ends at e.
bool FindAtImageEnd(ByteSource& src, int64_t e, DetectResult& r) {
  if (e < 0 || e >= r.archiveSize) return false;
  uint8_t sig[4];
  if (src.ReadExact(e, sig, 4) && Get16(sig + 2) == 0xEA60) e += 2;
  r.archiveStart = e + 1;
  r.type = ClassifyInProgramAt(src, e, r.archiveStart);
  return r.type != TArcType::Unknown;
}

// A ZIP archive appended to a program: its end record closes the file, with a comment of
// no or one byte.
void FindZipEndRecord(ByteSource& src, DetectResult& r) {
  constexpr int64_t kTail = kZipEndRecordSize + 1;
  if (r.archiveSize < kTail) return;
  uint8_t tail[kTail];
  size_t got = src.ReadAt(r.archiveSize - kTail, tail, kTail);
  if (got < kZipEndRecordSize) return;
  // k is the record's place in the tail: got - 22 (no comment), then one earlier (1-byte comment).
  for (int64_t k = static_cast<int64_t>(got) - static_cast<int64_t>(kZipEndRecordSize); k >= 0; --k) {
    if (Get32(tail + k) != kZipEndSignature) continue;
    uint8_t end[kZipEndRecordSize], central[kZipCentralHeaderSize];
    if (!src.ReadExact(r.archiveSize - kTail + k, end, sizeof end)) return;
    ZipEndRecord rec = ParseZipEndRecord(end);
    if (rec.signature != kZipEndSignature || !src.ReadExact(rec.centralOffset, central, sizeof central)) return;
    ZipCentralHeader first = ParseZipCentralHeader(central);
    if (first.SignatureValid()) {
      r.archiveStart = first.localHeaderOffset;
      r.type = TArcType::ZipExe;
    }
    return;
  }
}

bool HasTarExtension(const std::string& name) {
  auto dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = name.substr(dot);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext == ".TAR";
}

// Tar has no signature of its own; the first header's type flag or checksum vouches for it.
bool LooksLikeTar(ByteSource& src) {
  uint8_t header[512];
  if (!src.ReadExact(0, header, sizeof header)) return false;
  uint8_t flag = header[156];
  return flag == 0 || flag == '0' || flag == '1' || TarChecksumValid(header);
}

}  // namespace

DetectResult DetectArchiveIn(ByteSource& src, const std::string& name) {
  DetectResult r;
  r.archiveSize = src.Size();
  if (r.archiveSize <= 5) {
    r.type = TArcType::FileError;
    return r;
  }
  uint8_t head[6];
  if (!src.ReadExact(0, head, sizeof head)) {
    r.type = TArcType::FileError;
    return r;
  }
  if (head[0] == 'M' && head[1] == 'Z') {
    r.type = TArcType::Unknown;
    if (FindByStringResources(src, r)) return r;
    r.type = TArcType::Unknown;
    // The DOS header gives where the program image ends.
    if (FindAtImageEnd(src, (static_cast<int64_t>(Get16(head + 4)) - 1) * 512 + Get16(head + 2), r)) return r;
    FindZipEndRecord(src, r);
    return r;
  }
  if (IsElfHeader(head, sizeof head)) {
    // A Linux program (our self-extracting stubs) with an archive after its image.
    r.type = TArcType::Unknown;
    if (auto end = ElfImageEnd(src); end && FindAtImageEnd(src, *end, r)) return r;
    r.archiveStart = 1;
    r.type = TArcType::Unknown;
    FindZipEndRecord(src, r);
    return r;
  }
  r.type = ClassifySignature(kPlain, Get32(head), r.archiveStart);
  if (r.type != TArcType::LZH && IsWholeLhaHeader(src, head)) r.type = TArcType::LZH;
  if (r.type == TArcType::Unknown && r.archiveSize > 512 && HasTarExtension(name) && LooksLikeTar(src))
    r.type = TArcType::TAR;
  return r;
}

DetectResult DetectArchive(const std::string& path) {
  DetectResult r;
  if (path.empty()) return r;
  ArchiveInput file;
  if (!file.Open(path)) {
    r.type = TArcType::FileError;
    return r;
  }
  return DetectArchiveIn(file, path);
}

}  // namespace engine
