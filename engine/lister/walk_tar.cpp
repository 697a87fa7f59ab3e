// TAR: 512-byte headers, each followed by its data rounded up to whole blocks. Long names
// (GNU 'L') and pax records ('x', 'g') come as entries of their own before the entry they name;
// the header bytes and those records are read by formats/tar.
#include <vector>

#include "engine/formats/tar/tar_header.h"
#include "engine/formats/tar/tar_names.h"
#include "engine/lister/walker.h"

namespace engine {

namespace {

class TarWalker : public FormatWalker {
 public:
  void ReadFirstHeader(TArcLister& L) override { L.HeaderSize = kTarBlock; }

  void ParseEntryHeader(TArcLister& L, const uint8_t* block) override {
    const int64_t start = L.ArchiveStart - 1;
    int64_t dataPos = start + kTarBlock;
    TarHeader h;
    switch (ParseTarHeader(block, h)) {
      case TarHeaderStatus::Ok:
        break;
      case TarHeaderStatus::ZeroBlock:
        L.EndWalk();
        return;
      case TarHeaderStatus::BadChecksum:
        L.Fail(msg::HeaderCrcError);
      case TarHeaderStatus::BadField:
        L.Fail(msg::BadFileHeader);
    }
    for (bool more = h.sparseExtended; more; dataPos += kTarBlock) {
      uint8_t ext[kTarBlock];
      L.ReadExactAt(dataPos, ext, sizeof ext);
      more = TarSparseExtensionContinues(ext);
    }
    if (TarIsMetaEntry(h.type)) {
      if (static_cast<uint64_t>(h.size) > kTarMaxMetaData) L.Fail(msg::BadFileHeader);
      if (h.size > L.ArchiveEnd - dataPos) L.Fail(msg::ReadError);
      std::string data(static_cast<size_t>(h.size), '\0');
      L.ReadExactAt(dataPos, data.data(), data.size());
      names_.Take(h.type, data);
      L.SetNextHeader(dataPos, TarPadded(data.size()));
      return;
    }
    const TarEntry e = names_.Resolve(h);
    const uint64_t dataSize = static_cast<uint64_t>(e.size);
    if (dataSize > static_cast<uint64_t>(L.ArchiveEnd - dataPos)) L.Fail(msg::ReadError);
    if (!TarIsIgnored(e.type) && e.type != tar_type::kGnuLabel && e.type != tar_type::kGnuMultiVolume)
      Report(L, block, e);
    L.SetNextHeader(dataPos, TarPadded(dataSize));
  }

  void CheckEnd(TArcLister& L) override {
    // Only the end-of-archive blocks (or nothing) may be left.
    const int64_t left = L.ArchiveEnd - L.HeaderPos;
    if (left < 0) L.Fail(msg::ReadError);
    std::vector<uint8_t> rest(static_cast<size_t>(left));
    L.ReadExactAt(L.HeaderPos, rest.data(), rest.size());
    for (uint8_t b : rest)
      if (b) L.Fail(msg::ReadError);
  }

 private:
  static void Report(TArcLister& L, const uint8_t* block, const TarEntry& e) {
    // A blank name names nothing; the entries after it are still listed.
    if (e.name.empty()) {
      L.ReportArchiveWarning(L.WalkedFile(), "0", msg::InvalidFileName);
      return;
    }
    // Rows are files: plain files and hard links (and the contiguous and sparse variants of a
    // plain file), never folders, symbolic links, devices or pipes.
    if (e.IsFolder() || e.type == tar_type::kSymLink || e.IsSpecial() || e.name.back() == '\\') return;
    L.SetEntryName(e.name, NameCodePage::Latin1);
    L.FileDate = UnixToDateTime(e.mtime.value_or(0));
    L.PackedSize = L.UnpackedSize = e.fullSize;
    L.CRC = static_cast<uint32_t>(TarNumber(block + 148, 8).value_or(0));
    L.MethodCode = 0;
    L.MethodName = "Stored";
    L.InternalAttr = 0;
    L.ExternalAttr = 0;
    L.VersionMadeBy = 0;
    L.VersionNeeded = 0;
    L.ReportEntry(L.PackedSize, L.UnpackedSize, false);
  }

  TarNames names_;
};

}  // namespace

std::unique_ptr<FormatWalker> NewTarWalker() { return std::make_unique<TarWalker>(); }

}  // namespace engine
