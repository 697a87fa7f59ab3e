/*
 * Maps message ids to their texts through one table that is built on first use. An id without an
 * entry gets a shared empty string.
 */
#include "engine/messages.h"

#include <unordered_map>

namespace engine {

namespace {
// A function-local static is built on first call, with initialisation that is thread-safe under
// C++11. Lookups from any point of the program see a complete table.
const std::unordered_map<int, std::string>& Table() {
  // The error and warning ids match the constants in messages.h. Ids 26000 to 26010 have no
  // constant and hold file-dialog filters of the form "label|pattern;pattern". Ids between entries
  // are absent and give an empty text.
  static const std::unordered_map<int, std::string> table = {
      {25102, "File is read-only"},
      {25103, "File is hidden"},
      {25104, "File is a SysFile"},
      {25105, "File is a directory"},
      {25106, "File is a VolumeID"},
      {25107, "Invalid file attribute"},
      {25108, "Bad file header"},
      {25109, "Bad block"},
      {25110, "Bad Huffman code"},
      {25111, "Invalid code incountered"},
      {25112, "Invalid comment header"},
      {25113, "Incorrect number of bits"},
      {25114, "Error writing to file"},
      {25115, "Error closing file"},
      {25116, "Incomplete code set"},
      {25117, "File fails CRC check"},
      {25118, "File contains invalid decode tree"},
      {25119, "Invalid directory"},
      {25120, "Invalid directory... defaulting to current"},
      {25125, "Disk full"},
      {25128, "Error deleting file(s)"},
      {25129, "Command exec failed"},
      {25132, "File not found"},
      {25133, "Warning, unknown flags"},
      {25134, "Error opening file"},
      {25135, "Error reading file or unexpected end of file"},
      {25136, "Header CRC error"},
      {25137, "Header ID error"},
      {25138, "Invalid archive"},
      {25139, "Invalid file name"},
      {25140, "Bad lengths"},
      {25145, "Inconsistant local header"},
      {25148, "LZX method not supported"},
      {25150, "Maximum volumes 999"},
      {25153, "Out of memory"},
      {25155, "Uninitialized TMemoryStream object"},
      {25156, "Uninitialized TFileStream object"},
      {25157, "No central header. File may be corrupt"},
      {25162, "Multi-Part GZIP files not supported"},
      {25163, "Too many nested dirs"},
      {25170, "OnGetFiles event not assigned"},
      {25171, "OnRead event not assigned"},
      {25172, "OnPassword event not assigned"},
      {25173, "OnNextVolume event not assigned"},
      {25190, "Password protected"},
      {25191, "Seek error"},
      {25192, "Ambiguous Shannon-Fano decode tree encountered"},
      {25193, "No desktop folder"},
      {25194, "Error getting SHGetSpecialFolderLocation"},
      {25195, "Error getting Shell memory allocator"},
      {25196, "Stack overflow"},
      {25197, "Stream read/write error"},
      {25200, "Unsupported compression method"},
      {25202, "Unknown file type"},
      {25204, "Unsupported version"},
      {25205, "ZIP64 archives are not supported"},
      {25206, "Split (multi-disk) ZIP archives are not supported"},
      {25207, "Entries overlap (possible zip bomb)"},
      {25210, "Error updating archive"},
      {25300, "User Aborted"},
      {25302, "Version error"},
      {25350, "Requires Win32 api"},
      {25901, "Extraction of this cabinet requires first disk of set"},
      {25902, "Previous volume in set"},
      {25903, "Next volume in set"},
      {25904, "Cabinet does not belong with this set"},
      {26000, "All_files (*.*)|*.*"},
      {26001, "ALL Archives |*.arc;*.arj;*.bh;*.cab;*.exe;*.gz;*.ha;*.lha;*.lzh;*.pak;*.rar;*.tar;*.z;*.zip;*.zoo"},
      {26002, "Executables (*.exe)"},
      {26003, "All_Zips (*.exe,*.zip)|*.exe;*.zip"},
      {26004, "All_GZips (*.gz,*.z)|*.gz;*.z"},
      {26005, "All_Arcs (*.arc,*.exe)|*.arc;*.exe"},
      {26006, "All_Arjs (*.arj,*.exe)|*.arj;*.exe"},
      {26007, "All_LHAs (*.lha,*.lzh)|*.lha;*.lzh"},
      {26008, "All_BlakHole  (*.bh ,*.exe)|*.bh;*.exe"},
      {26009, "TAR (*.tar)|*.tar"},
      {26010, "CAB (*.cab)|*.cab"},
      {26517, "Invalid password"},
      {26522, "Password failed"},
      {26900, "Skipped File"},
      {26999, "Nothing to do"},
  };
  // The table lives until the program ends, so references into it stay valid for callers such as
  // E_RAISE.
  return table;
}
}  // namespace

const std::string& MessageText(int id) {
  // A static empty string gives a missing id a reference that stays valid, which a temporary could
  // not.
  static const std::string empty;
  auto it = Table().find(id);
  // Returns by reference, so callers that keep the text must copy it or rely on the table's
  // lifetime.
  return it == Table().end() ? empty : it->second;
}

}  // namespace engine
