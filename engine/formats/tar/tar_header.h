#pragma once
// TAR headers: 512-byte blocks, each followed by its data rounded up to whole blocks (counted
// from the archive's start). Long names and link targets (GNU 'L', 'K') and pax records ('x',
// 'g') come as entries of their own before the entry they describe (tar_names.h). The bytes of a
// header are read here only: detection, the walker and the extractor all call this.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/byte_source.h"

namespace engine {

constexpr int64_t kTarBlock = 512;
// Long names and pax records are short texts; more than this is no header we take.
constexpr uint64_t kTarMaxMetaData = 1 << 20;

// Type flags with a meaning of their own; anything else unknown is a regular file.
namespace tar_type {
constexpr char kFile = '0', kOldFile = '\0', kHardLink = '1', kSymLink = '2', kCharDevice = '3',
               kBlockDevice = '4', kFolder = '5', kFifo = '6', kContiguous = '7';
constexpr char kLongName = 'L', kLongLink = 'K', kPaxLocal = 'x', kPaxGlobal = 'g';
constexpr char kGnuSparse = 'S', kGnuDumpDir = 'D', kGnuLabel = 'V', kGnuMultiVolume = 'M', kGnuOldNames = 'N';
}  // namespace tar_type

// Numeric field: octal digits (leading blanks or zero bytes, ended by a blank, a zero byte or the
// field's end), or GNU base-256 when the first byte has its top bit set. Nothing when the field
// holds anything else or the value does not fit 64 bits.
std::optional<int64_t> TarNumber(const uint8_t* field, size_t width);

// True when the stored checksum (bytes 148..155) equals the sum of the block's bytes with the
// checksum field counted as blanks; the unsigned sum (POSIX) and the signed one (some old
// tars) are both taken. An all-zero block has no checksum and fails.
bool TarChecksumValid(const uint8_t* block);

bool TarBlockIsZero(const uint8_t* block);

// Whether everything from `pos` to the end of the file (less than a block) is zero bytes: what
// may follow the last entry. Any other partial block is a header cut short.
bool TarRestIsZero(ByteSource& src, int64_t pos);

// The fields of one header block, as stored (names not yet trimmed or replaced by long names).
struct TarHeader {
  std::string name;      // POSIX ustar: the prefix field, "/" and the name field
  std::string linkName;
  char type = tar_type::kFile;
  int64_t size = 0;      // the size field: bytes of data that follow (see TarDataSize)
  std::optional<int64_t> mtime;
  // GNU sparse: the map goes on in extension blocks before the data; the file's full size.
  bool sparseExtended = false;
  std::optional<int64_t> sparseRealSize;
};

enum class TarHeaderStatus { Ok, ZeroBlock, BadChecksum, BadField };

// Reads one 512-byte block. A zero block is an end-of-archive marker; a bad checksum or a size
// that is no number (or negative) is a damaged header.
TarHeaderStatus ParseTarHeader(const uint8_t* block, TarHeader& h);

// GNU sparse extension block: true when yet another one follows it.
bool TarSparseExtensionContinues(const uint8_t* block);

// Bytes of data that follow a header of this type and size: links to other entries, folders,
// devices and pipes carry none, whatever their size field says; a hard link may (pax).
int64_t TarDataSize(char type, int64_t size);

// Blocks taken by n bytes of data.
inline uint64_t TarPadded(uint64_t n) { return (n + kTarBlock - 1) / kTarBlock * kTarBlock; }

}  // namespace engine
