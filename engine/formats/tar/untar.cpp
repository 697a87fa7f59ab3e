#include "engine/formats/tar/untar.h"

#include <algorithm>
#include <exception>
#include <new>
#include <vector>

#include "engine/core/entry_sink.h"
#include "engine/core/shared_routines.h"
#include "engine/core/stored_name.h"

namespace engine {

namespace {
// Copy block: as large as the input's and the output's own buffers, so that big entries go
// straight from read to write calls without a copy; larger blocks fall out of the processor's
// caches and copy slower.
constexpr size_t kCopyBlock = 256u << 10;
}  // namespace

void TUnTAR::ExtractEntries() {
  Run run(*this);  // no archive, a wrong type or an archive that does not open leave here
  try {
    Walk();
  } catch (const E_RAISE&) {
    throw;
  } catch (const std::bad_alloc&) {
    ReportArchiveWarning(ArchiveFile, "0", msg::OutOfMemory);
  } catch (const std::exception&) {
    RaiseArchiveError(ArchiveFile, msg::ReadError);
  }
}

std::string TUnTAR::MetaData(int64_t pos, int64_t size) {
  if (static_cast<uint64_t>(size) > kTarMaxMetaData) RaiseArchiveError(ArchiveFile, msg::BadFileHeader);
  std::string data(static_cast<size_t>(size), '\0');
  if (!Input.ReadExact(pos, data.data(), data.size())) RaiseArchiveError(ArchiveFile, msg::ReadError);
  return data;
}

void TUnTAR::Walk() {
  const int64_t end = Input.Size();
  int64_t pos = ArchiveStart > 0 ? ArchiveStart - 1 : 0;
  TarNames names;
  while (!Cancel && !CancelRequested()) {
    uint8_t block[kTarBlock];
    // Fewer than 512 bytes left: the archive ends here, closing blocks or not.
    if (!Input.ReadExact(pos, block, sizeof block)) return;
    HeaderPos = pos;
    TarHeader h;
    switch (ParseTarHeader(block, h)) {
      case TarHeaderStatus::Ok:
        break;
      case TarHeaderStatus::ZeroBlock:
        return;
      case TarHeaderStatus::BadChecksum:
        RaiseArchiveError(ArchiveFile, msg::HeaderCrcError);
      case TarHeaderStatus::BadField:
        RaiseArchiveError(ArchiveFile, msg::BadFileHeader);
    }
    int64_t dataPos = pos + kTarBlock;
    for (bool more = h.sparseExtended; more; dataPos += kTarBlock) {
      if (!Input.ReadExact(dataPos, block, sizeof block)) return;
      more = TarSparseExtensionContinues(block);
    }
    int64_t dataSize = h.size;
    if (TarIsMetaEntry(h.type)) {
      names.Take(h.type, MetaData(dataPos, h.size));
    } else {
      const TarEntry e = names.Resolve(h);
      if (!ExtractEntry(e, dataPos)) return;
      dataSize = e.size;
    }
    // The next header lies at the next block boundary after the data; data that reaches past
    // the file's end leaves nothing to walk.
    if (static_cast<uint64_t>(dataSize) > static_cast<uint64_t>(end - dataPos)) return;
    pos = dataPos + static_cast<int64_t>(TarPadded(static_cast<uint64_t>(dataSize)));
  }
}

bool TUnTAR::ExtractEntry(const TarEntry& e, int64_t dataPos) {
  if (e.name.empty()) return false;
  const std::string stored = StoredNameText(e.name, NameCodePage::Latin1);
  if (TarIsIgnored(e.type) || e.type == tar_type::kGnuLabel) return true;
  if (!BuildOutputName(stored)) {
    // Nothing of the name is left below the target ("./", "../"): a folder names the target
    // itself, a file cannot be written.
    if (!e.IsFolder()) ReportArchiveWarning(stored, "0", msg::InvalidFileName);
    return true;
  }
  if (e.IsFolder()) {
    MakeFolderEntry();
    return true;
  }
  if (!MatchFileSpec(OutputPath, FileSpec)) return true;
  if (e.IsLink() || e.IsSpecial()) {
    // Never made, and never written through: a link in an archive could point anywhere.
    ReportArchiveWarning(OutputPath, "0", msg::SkippedFile);
    return true;
  }
  if (!AskOwner(true, ExtractedCount + 1)) return true;
  if (e.sparse) {
    // The data is a map of holes and pieces; writing it as it stands would give a wrong file.
    RefuseEntry(msg::UnsupportedMethod);
    return true;
  }
  EntrySink sink;
  if (!OpenEntrySink(sink)) return true;
  sink.SetCheck(CrcKind::None);
  sink.SetLimit(static_cast<uint64_t>(e.size));
  try {
    CopyData(sink, dataPos, static_cast<uint64_t>(e.size));
  } catch (const E_RAISE& err) {
    ++ExtractedCount;
    FailEntry(sink, err.Code);
    return true;
  }
  ++ExtractedCount;
  // TAR keeps no checksum of the data: the copy is good when every byte came, which CopyData
  // has made sure of.
  FinishEntry(sink, true);
  return true;
}

void TUnTAR::CopyData(EntrySink& sink, int64_t pos, uint64_t size) {
  if (copyBuffer_.size() < kCopyBlock) copyBuffer_.resize(kCopyBlock);
  while (size > 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(size, copyBuffer_.size()));
    const size_t got = Input.ReadAt(pos, copyBuffer_.data(), want);
    if (got < want) throw E_RAISE(msg::ReadError);
    sink.Write(copyBuffer_.data(), got);
    pos += static_cast<int64_t>(got);
    size -= got;
  }
}

}  // namespace engine
