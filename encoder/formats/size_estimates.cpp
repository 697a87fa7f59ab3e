#include <algorithm>

#include "encoder/formats/format_routines.h"
#include "engine/core/path_parts.h"

namespace encoder {

namespace {
// a * m div d for a >= 0 without overflowing on large sizes.
int64_t MulDiv(int64_t a, int64_t m, int64_t d) { return a / d * m + a % d * m / d; }
}  // namespace

int64_t EstimateUUEncodedSize(int64_t size, const std::string& name) {
  int64_t nameLength = name.empty() ? 256 : static_cast<int64_t>(name.size());
  return MulDiv(size, 63, 45) + 157 + nameLength;
}

int64_t EstimateUUDecodedSize(int64_t size) { return MulDiv(MulDiv(size, 45, 46), 3, 4) + 1; }

int64_t EstimateBase64EncodedSize(int64_t size) { return MulDiv(MulDiv(size + 4, 4, 3) + 1, 56, 54) + 2; }

int64_t EstimateBase64DecodedSize(int64_t size) { return MulDiv(MulDiv(size, 71, 72), 3, 4) + 1; }

int64_t EstimateQPEncodedSize(int64_t size) {
  if (size <= (65534 - 3) / 3) return 3 * size + 3;
  if (size <= 65534) return 65534;
  return MulDiv(size, 3, 2);
}

int64_t EstimateQPDecodedSize(int64_t size) {
  if (size <= 65534) return std::clamp<int64_t>(size * 16 / 15, 1023, 65534);
  return MulDiv(size, 3, 2);
}

uint64_t UUPartCount(int64_t inputSize, const std::string& fileName, int64_t maxFileSize) {
  if (maxFileSize == 0) return 0;
  // At 244 and below the divisor is not positive; such sizes give a part per data line.
  int64_t divisor = std::max<int64_t>(maxFileSize - 244, 1);
  return static_cast<uint64_t>((EstimateUUEncodedSize(inputSize, fileName) - 135) / divisor + 1);
}

std::string NamePartOf(const std::string& name) {
  std::string part = engine::StoredNamePart(name);
  if (part == "." || part == "..") part.clear();
  return part;
}

}  // namespace encoder
