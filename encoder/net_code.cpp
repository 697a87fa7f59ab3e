/*
 * Runs the component's four actions: SetAction checks the action code, resets the part counter and
 * calls one private routine, which sets up an input and an output stream, hands both to the
 * format's encode or decode routine and returns a result code. A result other than ncOk goes to
 * SetError, which raises it as an ENetCode. The file actions read or write the names in
 * EncodedData through MyFileStream and end in ReleaseStreams, which commits or drops the output.
 * The string actions use decodedData_ as the plain side and a string stream over EncodedData as
 * the encoded side.
 */
#include "encoder/net_code.h"

#include "encoder/formats/format_routines.h"
#include "encoder/streams/my_file_stream.h"
#include "encoder/streams/my_string_stream.h"

namespace encoder {

TNetCode::TNetCode() = default;

void TNetCode::SetFormat(int value) {
  if (value < fmtUUE || value > fmtURL) throw std::runtime_error("Invalid Value for Format");
  format_ = static_cast<TFmt>(value);
}

void TNetCode::SetAction(int value) {
  if (value < ntcIdle || value > ntcEncodeToString) throw std::runtime_error("Invalid Action Value");
  // ntcIdle does nothing at all: the part counter and the last error stay as they were.
  if (value == ntcIdle) return;
  // Numbered part names are built from this counter, so each action starts again at part 0: for
  // UUencode a pattern "data?" gives "data0.UUE" first.
  partCounter_ = 0;
  int rc = ncOk;
  switch (value) {
    case ntcDecodeToFile: rc = DecodeToFile(); break;
    case ntcEncodeToFile: rc = EncodeToFile(); break;
    case ntcDecodeToString: rc = DecodeToString(); break;
    case ntcEncodeToString: rc = EncodeToString(); break;
  }
  // SetError stores the code and text and then throws, so a failed action always ends in an
  // exception while ncOk returns normally.
  if (rc != ncOk) SetError(rc, NetCodeErrorTexts(rc));
}

void TNetCode::DoProgress(int percent) {
  // A ProgressStep of 0 silences the handler even when one is set.
  if (OnProgress && ProgressStep > 0) OnProgress(*this, percent);
}

void TNetCode::CloneFromComponent(const TNetCode& source) {
  ProgressStep = source.ProgressStep;
  FileName = source.FileName;
  SetDecodedData(source.GetDecodedData());
  SetEncodedData(source.EncodedData);
  Overwrite = source.Overwrite;
  IntelliCode = source.IntelliCode;
  SetFormat(source.GetFormat());
  MaxFileSize = source.MaxFileSize;
  SetAction(source.GetAction());
  Mode = source.Mode;
  OnProgress = source.OnProgress;
}

namespace {

// Ends an action's streams: the output is written out and closed first, so that a write that
// fails only now still fails the action (7) and progress is not finished for it.
int ReleaseStreams(int rc, MyStream& in, MyStream& out) {
  // The output is kept only when the action succeeded; with keep false, Finish drops the file
  // being written.
  int finished = out.Finish(rc == ncOk);
  if (rc == ncOk && finished != ncOk) {
    rc = finished;
    in.ClearComplete();
  }
  in.FinishProgress();
  return rc;
}

}  // namespace

int TNetCode::DecodeToFile() {
  // The encoded side gets EncodedData and the component's part counter, so a '?' in its first name
  // reads numbered parts and a list of several names is read as one series; only this stream
  // reports progress.
  MyFileStream in(&EncodedData, &partCounter_, Overwrite, format_, this, ProgressStep);
  MyFileStream out(nullptr, nullptr, Overwrite, format_, nullptr, 0);
  out.SetCrLfLineEnds(false);  // decoded text gets this system's line ends
  int rc = in.Open(EncodedData.empty() ? std::string() : EncodedData.front(), true, false, 0);
  if (rc == ncOk) {
    // A non-empty DecodedData names the output and overrides FileName.
    if (!GetDecodedData().empty()) FileName = GetDecodedData();
    int64_t inputSize = in.Size();
    switch (format_) {
      case fmtUUE:
        // UUDecode opens the output itself, because the name may come from the begin line.
        rc = UUDecode(in, out, FileName, IntelliCode, Mode);
        break;
      case fmtBASE64:
        // The size estimates serve only as buffer hints, and only when MaxFileSize is set.
        rc = out.Open(FileName, false, true, MaxFileSize ? EstimateBase64DecodedSize(inputSize) : 0);
        if (rc == ncOk) rc = Base64Decode(in, out);
        break;
      case fmtQP:
        rc = out.Open(FileName, false, false, MaxFileSize ? EstimateQPDecodedSize(inputSize) : 0);
        if (rc == ncOk) rc = QPDecode(in, out);
        break;
      case fmtURL:
        rc = out.Open(FileName, false, false, 0);
        if (rc == ncOk) rc = URLDecode(in, out);
        break;
    }
  }
  rc = ReleaseStreams(rc, in, out);
  // After any failed UUdecode, Mode goes back to "600", whatever the begin line held.
  if (rc != ncOk && format_ == fmtUUE) Mode = "600";
  return rc;
}

int TNetCode::EncodeToFile() {
  MyFileStream in(nullptr, nullptr, Overwrite, format_, this, ProgressStep);
  MyFileStream out(&EncodedData, &partCounter_, Overwrite, format_, nullptr, 0);
  const std::string source = GetDecodedData();
  int rc = in.Open(source, true, true, 0);
  // A missing or empty first target name fails with code 12 before any file is created.
  if (rc == ncOk && (EncodedData.empty() || EncodedData.front().empty())) rc = ncNoEncodedName;
  if (rc == ncOk) {
    int64_t inputSize = in.Size();
    // A set MaxFileSize doubles as the buffer hint; otherwise the format's estimate of the encoded
    // size is used, and URL takes the QP estimate.
    int64_t hint = MaxFileSize;
    if (hint == 0) {
      switch (format_) {
        case fmtUUE: hint = EstimateUUEncodedSize(inputSize, source); break;
        case fmtBASE64: hint = EstimateBase64EncodedSize(inputSize); break;
        default: hint = EstimateQPEncodedSize(inputSize); break;
      }
    }
    // The copy is needed: with a '?' in the name, out.Open clears EncodedData and refills it with
    // the part names, which would invalidate a reference into the list.
    const std::string target = EncodedData.front();  // a numbered name replaces the list
    rc = out.Open(target, false, false, hint);
    if (rc == ncOk) {
      // UUencode's begin line names the source file when no FileName is set.
      if (FileName.empty()) FileName = source;
      switch (format_) {
        case fmtUUE:
          rc = UUEncode(in, out, FileName, MaxFileSize, UUPartCount(inputSize, FileName, MaxFileSize), Mode);
          break;
        case fmtBASE64:
          rc = Base64Encode(in, out, MaxFileSize);
          break;
        case fmtQP:
          // QP and URL read their input as text, not binary.
          in.SetBinary(false);
          rc = QPEncode(in, out, MaxFileSize);
          break;
        case fmtURL:
          in.SetBinary(false);
          rc = URLEncode(in, out);
          break;
      }
    }
  }
  return ReleaseStreams(rc, in, out);
}

int TNetCode::DecodeToString() {
  MyStringStream in(&EncodedData, ProgressStep, this);
  in.Open(std::string(), true, false, 0);
  // decodedData_ is emptied and set up for binary writing before any format runs.
  decodedData_.Setup(false, true, nullptr, 0);
  int64_t inputSize = in.Size();
  int rc = ncOk;
  switch (format_) {
    case fmtUUE:
      rc = UUDecode(in, decodedData_, FileName, IntelliCode, Mode);
      if (rc != ncOk) Mode = "600";
      break;
    case fmtBASE64:
      decodedData_.Reserve(EstimateBase64DecodedSize(inputSize));
      rc = Base64Decode(in, decodedData_);
      break;
    case fmtQP:
    case fmtURL:
      // In text mode each decoded line feed is stored as CR LF in DecodedData.
      decodedData_.SetBinary(false);
      decodedData_.Reserve(EstimateQPDecodedSize(inputSize));
      rc = format_ == fmtQP ? QPDecode(in, decodedData_) : URLDecode(in, decodedData_);
      break;
  }
  // A string output has nothing to commit, so the result goes back as the routine gave it.
  in.FinishProgress();
  return rc;
}

int TNetCode::EncodeToString() {
  // DecodedData is read from its start, and this reading side reports progress.
  decodedData_.Setup(true, true, this, ProgressStep);
  MyStringStream out(&EncodedData, 0, nullptr);
  out.Open(std::string(), false, false, 0);
  int rc = ncOk;
  switch (format_) {
    case fmtUUE:
      // MaxFileSize and parts are both 0 here, so string output is never split into parts.
      rc = UUEncode(decodedData_, out, FileName, 0, 0, Mode);
      break;
    case fmtBASE64:
      rc = Base64Encode(decodedData_, out, 0);
      break;
    case fmtQP:
      decodedData_.SetBinary(false);
      rc = QPEncode(decodedData_, out, 0);
      break;
    case fmtURL:
      decodedData_.SetBinary(false);
      rc = URLEncode(decodedData_, out);
      break;
  }
  out.Flush();
  decodedData_.FinishProgress();
  return rc;
}

}  // namespace encoder
