#pragma once
#include <cstdint>
#include <string>

#include "encoder/streams/my_stream.h"

namespace encoder {

// The eight format routines. Each reads from `in`, writes to `out` and returns 0 or a result code.
int UUEncode(MyStream& in, MyStream& out, const std::string& fileName, int64_t maxFileSize, uint64_t parts,
             const std::string& mode);
int UUDecode(MyStream& in, MyStream& out, std::string& fileName, bool intelliCode, std::string& mode);
int Base64Encode(MyStream& in, MyStream& out, int64_t maxFileSize);
int Base64Decode(MyStream& in, MyStream& out);
int QPEncode(MyStream& in, MyStream& out, int64_t maxFileSize);
int QPDecode(MyStream& in, MyStream& out);
int URLEncode(MyStream& in, MyStream& out);
int URLDecode(MyStream& in, MyStream& out);

// Size estimates: they size buffers and reserve room, nothing relies on them being exact.
int64_t EstimateUUEncodedSize(int64_t size, const std::string& name);
int64_t EstimateUUDecodedSize(int64_t size);
int64_t EstimateBase64EncodedSize(int64_t size);
int64_t EstimateBase64DecodedSize(int64_t size);
int64_t EstimateQPEncodedSize(int64_t size);
int64_t EstimateQPDecodedSize(int64_t size);

// The number of UU part files that MaxFileSize asks for (0: one unsplit file).
uint64_t UUPartCount(int64_t inputSize, const std::string& fileName, int64_t maxFileSize);

// The file-name part of a name from an encoded file: what follows its last "/", "\" or ":";
// "." and ".." give the empty name.
std::string NamePartOf(const std::string& name);

}  // namespace encoder
