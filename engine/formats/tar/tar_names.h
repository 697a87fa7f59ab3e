#pragma once
// What the entries before a TAR entry say about it: a GNU long name ('L') or long link target
// ('K'), pax records of the next entry ('x') or of every following one ('g'). They are taken
// here and applied to the entry header that follows, so every reader of TAR names the entries
// alike.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/formats/tar/tar_header.h"

namespace engine {

// The pax records that this engine uses; "LEN key=value\n" records, a malformed one ends the
// parse.
struct TarPaxRecords {
  std::optional<std::string> path, linkPath;
  std::optional<int64_t> size, mtime;
  // GNU sparse files stored in pax form: the real name and size, and that the data is a map.
  std::optional<std::string> sparseName;
  std::optional<int64_t> sparseRealSize;
  bool sparse = false;
};
void ParseTarPax(const std::string& data, TarPaxRecords& out);

// One entry of the archive with everything before it applied.
struct TarEntry {
  std::string name;  // trimmed of blanks and control characters at both ends; "" is no name
  std::string linkName;
  char type = tar_type::kFile;
  int64_t size = 0;      // bytes of data that follow the header (and its sparse blocks)
  int64_t fullSize = 0;  // size of the file it stands for (differs for sparse files)
  std::optional<int64_t> mtime;
  bool sparse = false;

  bool IsFolder() const {
    return type == tar_type::kFolder || type == tar_type::kGnuDumpDir || (!name.empty() && name.back() == '/');
  }
  bool IsLink() const { return type == tar_type::kHardLink || type == tar_type::kSymLink; }
  // Devices, pipes, volume labels and continued parts of a multi-volume file name no data of
  // their own to write.
  bool IsSpecial() const {
    using namespace tar_type;
    return type == kCharDevice || type == kBlockDevice || type == kFifo || type == kGnuLabel ||
           type == kGnuMultiVolume;
  }
};

// True for the entries that only describe the next one (their data is read and applied).
bool TarIsMetaEntry(char type);
// Entries to pass over with their data: neither described nor describing (old GNU long-name
// scripts).
inline bool TarIsIgnored(char type) { return type == tar_type::kGnuOldNames; }

class TarNames {
 public:
  // Takes the data of a meta entry (TarIsMetaEntry).
  void Take(char type, const std::string& data);
  // The entry that the header describes; the records for this entry only are used up.
  TarEntry Resolve(const TarHeader& h);

 private:
  std::string longName_, longLink_;
  TarPaxRecords local_, global_;
};

}  // namespace engine
