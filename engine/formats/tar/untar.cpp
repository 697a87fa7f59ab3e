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
constexpr size_t kTarCopyBlock = 256u << 10;
}  // namespace

void TUnTAR::ExtractEntries() {
  Run run(*this);  // no archive, a wrong type or an archive that does not open leave here
  try {
    Walk();
    ReportQueuedOutcomes();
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
  while (!StopRequested()) {
    uint8_t block[kTarBlock];
    // The archive may end without its closing blocks, but not inside a header.
    if (!Input.ReadExact(pos, block, sizeof block)) {
      if (!TarRestIsZero(Input, pos)) RaiseArchiveError(ArchiveFile, msg::ReadError);
      return;
    }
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
      if (!Input.ReadExact(dataPos, block, sizeof block)) RaiseArchiveError(ArchiveFile, msg::ReadError);
      more = TarSparseExtensionContinues(block);
    }
    int64_t dataSize = h.size;
    if (TarIsMetaEntry(h.type)) {
      names.Take(h.type, MetaData(dataPos, h.size));
    } else {
      const TarEntry e = names.Resolve(h);
      entryCut_ = false;
      ExtractEntry(e, dataPos);
      dataSize = e.size;
    }
    // The next header lies at the next block boundary after the data; data that reaches past
    // the file's end means the archive was cut short (said already when that entry's copy
    // came short).
    if (static_cast<uint64_t>(dataSize) > static_cast<uint64_t>(end - dataPos)) {
      if (!entryCut_) RaiseArchiveError(ArchiveFile, msg::ReadError);
      return;
    }
    // The padding to the block boundary belongs to the entry: an archive cut inside it is cut
    // short too (GNU tar: "Unexpected EOF"), though the entry's own bytes are all there.
    const uint64_t padded = TarPadded(static_cast<uint64_t>(dataSize));
    if (padded > static_cast<uint64_t>(end - dataPos)) RaiseArchiveError(ArchiveFile, msg::ReadError);
    pos = dataPos + static_cast<int64_t>(padded);
  }
}

void TUnTAR::ExtractEntry(const TarEntry& e, int64_t dataPos) {
  if (TarIsIgnored(e.type) || e.type == tar_type::kGnuLabel) return;
  // A blank name names nothing; the entries after it are still there (GNU tar shows them).
  if (e.name.empty()) {
    ReportArchiveWarning(ArchiveFile, "0", msg::InvalidFileName);
    return;
  }
  const std::string stored = StoredNameOutput(e.name, NameCodePage::Latin1);
  if (!BuildOutputName(stored)) {
    // Nothing of the name is left below the target ("./", "../"): a folder names the target
    // itself, a file cannot be written.
    if (!e.IsFolder()) ReportArchiveWarning(stored, "0", msg::InvalidFileName);
    return;
  }
  if (e.IsFolder()) {
    MakeFolderEntry();
    return;
  }
  if (!MatchFileSpec(OutputPath, FileSpec)) return;
  if (e.IsLink() || e.IsSpecial()) {
    // Never made, and never written through: a link in an archive could point anywhere.
    ReportArchiveWarning(OutputPath, "0", msg::SkippedFile);
    return;
  }
  if (!AskOwner(true, ExtractedCount + 1)) return;
  if (e.sparse) {
    // The data is a map of holes and pieces; writing it as it stands would give a wrong file.
    RefuseEntry(msg::UnsupportedMethod);
    return;
  }
  EntrySink sink;
  if (!OpenEntrySink(sink)) return;
  sink.SetCheck(CrcKind::None);
  sink.SetLimit(static_cast<uint64_t>(e.size));
  try {
    CopyData(sink, dataPos, static_cast<uint64_t>(e.size));
  } catch (const E_RAISE& err) {
    ++ExtractedCount;
    entryCut_ = err.Code == msg::ReadError;
    FailEntry(sink, err.Code);
    return;
  }
  ++ExtractedCount;
  // TAR keeps no checksum of the data: the copy is good when every byte came, which CopyData
  // has made sure of. Small files are finished on helper threads while the walk goes on.
  FinishEntryLater(sink, true);
}

void TUnTAR::CopyData(EntrySink& sink, int64_t pos, uint64_t size) {
  if (copyBuffer_.size() < kTarCopyBlock) copyBuffer_.resize(kTarCopyBlock);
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
