#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "encoder/net_code_types.h"
#include "encoder/streams/my_ansi_string.h"

namespace encoder {

// Carries an error code besides the message "<code>: <text>".
class EdevSoftBase : public std::runtime_error {
 public:
  EdevSoftBase(int code, const std::string& text);
  static EdevSoftBase CreateCode(int code, const std::string& text) { return EdevSoftBase(code, text); }
  int Code() const { return code_; }

 private:
  int code_;
};

// What the file encoder raises.
class ENetCode : public EdevSoftBase {
 public:
  using EdevSoftBase::EdevSoftBase;
};

// The common base: keeps the last error and raises it.
class TdevSoftBase {
 public:
  virtual ~TdevSoftBase() = default;
  std::string Name;
  intptr_t Tag = 0;

  int LastErrorCode() const { return lastErrorCode_; }
  const std::string& LastErrorText() const { return lastErrorText_; }

 protected:
  virtual std::exception_ptr CreateError(int code, const std::string& text);
  // Stores the error as the last one and raises the exception that CreateError makes.
  [[noreturn]] void SetError(int code, std::string text);

 private:
  int lastErrorCode_ = 0;
  std::string lastErrorText_;
};

// The text of a result code 1..18.
const std::string& NetCodeErrorTexts(int code);

using TNTCProgressEvent = std::function<void(class TNetCode& sender, int percentDone)>;

// Encodes and decodes files and strings as UUencode, Base64, quoted-printable and URL
// percent-encoding. Fill the properties, then SetAction runs the whole job and raises ENetCode on
// failure.
class TNetCode : public TdevSoftBase {
 public:
  TNetCode();

  int ProgressStep = 1;  // 0..100; 0 turns progress events off
  std::string FileName;
  std::vector<std::string> EncodedData;
  bool Overwrite = false;
  bool IntelliCode = true;
  int64_t MaxFileSize = 0;
  std::string Mode = "600";
  TNTCProgressEvent OnProgress;

  std::string GetDecodedData() const { return decodedData_.GetText(); }
  void SetDecodedData(std::string data) { decodedData_.SetText(std::move(data)); }
  void SetEncodedData(const std::vector<std::string>& lines) { EncodedData = lines; }
  TFmt GetFormat() const { return format_; }
  void SetFormat(int value);  // above 3: "Invalid Value for Format"
  TNTCActions GetAction() const { return ntcIdle; }
  void SetAction(int value);  // runs the action; above 4: "Invalid Action Value"
  void CloneFromComponent(const TNetCode& source);

  // Called by the reading stream as the work advances.
  void DoProgress(int percent);

 protected:
  std::exception_ptr CreateError(int code, const std::string& text) override;

 private:
  int DecodeToFile();
  int EncodeToFile();
  int DecodeToString();
  int EncodeToString();

  TFmt format_ = fmtUUE;
  uint32_t partCounter_ = 0;
  MyAnsiString decodedData_;
};

}  // namespace encoder
