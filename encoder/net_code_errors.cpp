/*
 * Builds the exceptions the component raises. SetError records the code and text as the last
 * error, then throws whatever the virtual CreateError makes: an EdevSoftBase in the base class and
 * an ENetCode in TNetCode. NetCodeErrorTexts maps result codes to their messages.
 */
#include <array>

#include "encoder/net_code.h"

namespace encoder {

EdevSoftBase::EdevSoftBase(int code, const std::string& text)
    : std::runtime_error(std::to_string(code) + ": " + text), code_(code) {}

std::exception_ptr TdevSoftBase::CreateError(int code, const std::string& text) {
  return std::make_exception_ptr(EdevSoftBase(code, text));
}

void TdevSoftBase::SetError(int code, std::string text) {
  // An empty text is replaced: code 0 reads "Ok", and for example code 25 reads "[25] (no
  // description available).".
  if (text.empty()) text = code == 0 ? "Ok" : "[" + std::to_string(code) + "] (no description available).";
  lastErrorCode_ = code;
  lastErrorText_ = text;
  // Rethrowing the exception_ptr keeps the dynamic type that CreateError chose, so a handler
  // catching ENetCode sees TNetCode's errors.
  std::rethrow_exception(CreateError(code, text));
}

std::exception_ptr TNetCode::CreateError(int code, const std::string& text) {
  return std::make_exception_ptr(ENetCode(code, text));
}

const std::string& NetCodeErrorTexts(int code) {
  static const std::array<std::string, 19> kTexts = {
      "",
      "The starting 'begin' was not found. Is it uuencoded data?",
      "Short uuencoded file",
      "The closing 'end' was not found",
      "Can't create for write (illegal name or disk is write protected)",
      "Can't open for read (doesn't exist?)",
      "Can't read from file",
      "Can't write to file (disk full?)",
      "Please supply a filename for uuencoded data",
      "File exists and 'Overwrite' was set to 'False'",
      "There's not enough space in output string",
      "The given filenames are insuficent to split all the encoded data",
      "Please supply a filename for the encoded data",
      "Encoded data is required to be written in more than 100 files?!",
      "Couldn't create file. Permission denied",
      "Couldn't write to file. Media full!",
      "Too many open files. No more file handles are available, so no more files can be opened.",
      "The given filename doesn't exist",
      "There are no more files where to read from or write to",
  };
  // Codes outside 0..18 get the empty first entry, which SetError then turns into the "[code] (no
  // description available)." text.
  return kTexts[code >= 0 && code < static_cast<int>(kTexts.size()) ? code : 0];
}

}  // namespace encoder
