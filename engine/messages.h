/*
 * Declares the engine's message ids, the lookup of their texts and the single exception type.
 * Walkers pass these ids to L.Fail, and MessageText turns an id into its table text. E_RAISE
 * carries an id, and its what() holds that text.
 */
#pragma once
#include <stdexcept>
#include <string>

namespace engine {

// The engine's message ids (one table for both programs).
namespace msg {
// The ids are not contiguous. A new message needs both a constant here and a row in the table in
// messages.cpp, or MessageText gives it an empty text. Comments elsewhere cite ids by number, such
// as 25135 for ReadError and 25108 for BadFileHeader.
constexpr int ReadOnly = 25102, Hidden = 25103, SysFile = 25104, IsDirectory = 25105, VolumeId = 25106,
              InvalidAttribute = 25107, BadFileHeader = 25108, BadBlock = 25109, BadHuffmanCode = 25110,
              InvalidCode = 25111, InvalidCommentHeader = 25112, IncorrectBits = 25113, WriteError = 25114,
              CloseError = 25115, IncompleteCodeSet = 25116, CrcFailed = 25117, InvalidDecodeTree = 25118,
              InvalidDirectory = 25119, InvalidDirectoryDefault = 25120, DiskFull = 25125,
              DeleteError = 25128, ExecFailed = 25129, FileNotFound = 25132, UnknownFlags = 25133,
              OpenError = 25134, ReadError = 25135, HeaderCrcError = 25136, HeaderIdError = 25137,
              InvalidArchive = 25138, InvalidFileName = 25139, BadLengths = 25140,
              InconsistentLocalHeader = 25145, LzxNotSupported = 25148, MaxVolumes = 25150,
              OutOfMemory = 25153, UninitMemoryStream = 25155, UninitFileStream = 25156,
              NoCentralHeader = 25157, MultiPartGzip = 25162, TooManyNestedDirs = 25163,
              NoOnGetFiles = 25170, NoOnRead = 25171, NoOnPassword = 25172, NoOnNextVolume = 25173,
              PasswordProtected = 25190, SeekError = 25191, AmbiguousShannonFano = 25192,
              NoDesktopFolder = 25193, SpecialFolderError = 25194, ShellAllocatorError = 25195,
              StackOverflow = 25196, StreamError = 25197, UnsupportedMethod = 25200,
              UnknownFileType = 25202, UnsupportedVersion = 25204,
              Zip64NotSupported = 25205, SplitZipNotSupported = 25206, OverlappingEntries = 25207, UpdateError = 25210,
              UserAborted = 25300, VersionError = 25302, RequiresWin32 = 25350,
              CabNeedsFirstDisk = 25901, PreviousVolume = 25902, NextVolume = 25903,
              CabWrongSet = 25904, InvalidPassword = 26517, PasswordFailed = 26522,
              SkippedFile = 26900, NothingToDo = 26999;
}  // namespace msg

// Text of a message id, verbatim; an id without an entry gives an empty text.
const std::string& MessageText(int id);

// The engine's one exception: carries a message id, its what() is the id's text.
class E_RAISE : public std::runtime_error {
 public:
  // std::runtime_error keeps its own copy of the message, taken when the exception is built. An id
  // without an entry gives an empty what().
  explicit E_RAISE(int code) : std::runtime_error(MessageText(code)), Code(code) {}
  // The id itself, so handlers can tell errors apart by number rather than by text.
  int Code;
};

}  // namespace engine
