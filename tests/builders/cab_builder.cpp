/*
 * Assembles a cabinet in one pass. It first works out the absolute positions of the file table and
 * the data from the optional header part, the folder count and the name lengths. Folder records,
 * one uncompressed data block per folder and the file records then go to separate writers, which
 * are joined behind the 36-byte header.
 */
#include "tests/builders/cab_builder.h"

#include "tests/builders/byte_writer.h"

namespace testbuild {

namespace {

// Folder that holds a file's bytes: files spanning cabinets (0xFFFD to 0xFFFF) use the first
// or the last folder.
size_t DataFolder(const CabArchive& cab, uint16_t folder) {
  // 0xFFFE maps to the last folder; 0xFFFD and 0xFFFF map to folder 0.
  if (folder == 0xFFFE) return cab.folderTypes.size() - 1;
  return folder >= 0xFFFD ? 0 : folder;
}

}  // namespace

std::string BuildCab(const CabArchive& cab) {
  uint16_t flags = 0;
  ByteWriter opt;  // everything between the 36-byte header and the folders
  if (cab.headerReserve) {
    flags |= 4;
    opt.U16(cab.headerReserve).U8(0).U8(0).Zeros(cab.headerReserve);
  }
  if (!cab.prevCabinet.empty()) {
    flags |= 1;
    opt.CStr(cab.prevCabinet).CStr(cab.prevDisk);
  }
  if (!cab.nextCabinet.empty()) {
    flags |= 2;
    opt.CStr(cab.nextCabinet).CStr(cab.nextDisk);
  }
  const size_t folderCount = cab.folderTypes.size();
  size_t filesAt = 36 + opt.Size() + 8 * folderCount;
  size_t dataAt = filesAt;
  // Each file record takes 16 bytes plus its name and terminator; the name "a.txt" adds 22.
  for (const CabFile& f : cab.files) dataAt += 16 + f.name.size() + 1;

  ByteWriter folders, files, data;
  for (size_t i = 0; i < folderCount; ++i) {
    std::string bytes;
    for (const CabFile& f : cab.files)
      if (DataFolder(cab, f.folder) == i) bytes += f.data;
    folders.U32(static_cast<uint32_t>(dataAt + data.Size())).U16(1).U16(cab.folderTypes[i]);
    uint32_t uncompressed = static_cast<uint32_t>(bytes.size());
    if (i == 0) uncompressed += cab.firstBlockCarry;
    // A continued last block reports 0 uncompressed bytes, which overrides the carry even when the
    // only folder is both first and last.
    if (i + 1 == folderCount && cab.lastBlockContinues) uncompressed = 0;
    data.U32(0).U16(static_cast<uint32_t>(bytes.size())).U16(uncompressed).Bytes(bytes);
  }
  std::vector<uint32_t> offsetInFolder(folderCount, 0);
  for (const CabFile& f : cab.files) {
    uint32_t& offset = offsetInFolder.at(DataFolder(cab, f.folder));
    // An explicit folderOffset resets the running offset, so later files in the same folder
    // continue from it plus the declared size.
    if (f.folderOffset) offset = *f.folderOffset;
    files.U32(f.declaredSize.value_or(static_cast<uint32_t>(f.data.size()))).U32(offset).U16(f.folder);
    offset += f.declaredSize.value_or(static_cast<uint32_t>(f.data.size()));
    files.U16(f.dosDateTime >> 16).U16(f.dosDateTime & 0xFFFF).U16(f.attributes).CStr(f.name);
  }
  ByteWriter w;
  const size_t total = dataAt + data.Size();
  w.Bytes("MSCF").U32(0).U32(static_cast<uint32_t>(total)).U32(0).U32(static_cast<uint32_t>(filesAt)).U32(0);
  w.U8(3).U8(1).U16(static_cast<uint32_t>(folderCount)).U16(static_cast<uint32_t>(cab.files.size()));
  w.U16(flags).U16(cab.setId).U16(cab.cabinetIndex);
  w.Bytes(opt.Str()).Bytes(folders.Str()).Bytes(files.Str()).Bytes(data.Str());
  return w.Str();
}

}  // namespace testbuild
