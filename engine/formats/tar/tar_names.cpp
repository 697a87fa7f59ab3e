/*
 * Gathers what TAR meta entries say and applies it to the header that follows. Take stores a GNU
 * long name or link target, or merges pax records into the local or global set. Resolve picks each
 * field from these in order of precedence, then clears everything but the global records. Take
 * must therefore be called for the meta entries before Resolve is called for the entry they
 * describe.
 */
#include "engine/formats/tar/tar_names.h"

#include "engine/core/shared_routines.h"

namespace engine {

namespace {

// Blanks and control characters (zero bytes included) go at both ends.
std::string Trimmed(const std::string& s) {
  // Bytes of value 32 and below are trimmed; bytes above 127 are compared unsigned and stay.
  size_t b = 0, e = s.size();
  while (b < e && static_cast<uint8_t>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<uint8_t>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// Whole seconds of a decimal value (times may carry a fraction).
std::optional<int64_t> Decimal(const std::string& value) {
  size_t i = !value.empty() && value[0] == '-' ? 1 : 0;
  // An empty value or a lone "-" is no number.
  if (i >= value.size()) return std::nullopt;
  int64_t v = 0;
  // The fraction is dropped unchecked: "12.5" gives 12 and "-3.9" gives -3.
  for (; i < value.size() && value[i] != '.'; ++i) {
    // The guard also rejects values a little below the int64 limit, so the next step cannot
    // overflow.
    if (value[i] < '0' || value[i] > '9' || v > INT64_MAX / 10 - 10) return std::nullopt;
    v = v * 10 + (value[i] - '0');
  }
  return value[0] == '-' ? -v : v;
}

}  // namespace

void ParseTarPax(const std::string& data, TarPaxRecords& out) {
  size_t pos = 0;
  while (pos < data.size()) {
    const size_t sp = data.find(' ', pos);
    if (sp == std::string::npos) return;
    uint64_t len = 0;
    for (size_t i = pos; i < sp; ++i) {
      // Stopping once len exceeds the data's size keeps the accumulation from overflowing.
      if (data[i] < '0' || data[i] > '9' || len > data.size()) return;
      len = len * 10 + static_cast<uint64_t>(data[i] - '0');
    }
    // LEN counts the whole record: "16 path=abc/def" plus the newline is 2 digits, a blank, 12
    // characters and the newline. The parse ends on a length no longer than its digits, one
    // reaching past the data, or one not ending in a newline.
    if (len <= sp - pos || len > data.size() - pos || data[pos + len - 1] != '\n') return;
    const std::string record = data.substr(sp + 1, pos + len - 1 - (sp + 1));
    pos += len;
    const size_t eq = record.find('=');
    // A record without "=" is skipped; a later key overwrites an earlier one of the same name.
    if (eq == std::string::npos) continue;
    const std::string key = record.substr(0, eq), value = record.substr(eq + 1);
    if (key == "path") out.path = value;
    else if (key == "linkpath") out.linkPath = value;
    else if (key == "size") out.size = Decimal(value);
    else if (key == "mtime") out.mtime = Decimal(value);
    else if (key.rfind("GNU.sparse.", 0) == 0) {
      // Any GNU.sparse key marks the entry as sparse, not only the two read below.
      out.sparse = true;
      if (key == "GNU.sparse.name") out.sparseName = value;
      else if (key == "GNU.sparse.realsize" || key == "GNU.sparse.size") out.sparseRealSize = Decimal(value);
    }
  }
}

bool TarIsMetaEntry(char type) {
  using namespace tar_type;
  return type == kLongName || type == kLongLink || type == kPaxLocal || type == kPaxGlobal;
}

void TarNames::Take(char type, const std::string& data) {
  switch (type) {
    case tar_type::kLongName:
      // A later long name replaces an earlier one; pax records are merged into their set, and the
      // global set is never cleared.
      longName_ = UpToZero(data);
      break;
    case tar_type::kLongLink:
      longLink_ = UpToZero(data);
      break;
    case tar_type::kPaxLocal:
      ParseTarPax(data, local_);
      break;
    case tar_type::kPaxGlobal:
      ParseTarPax(data, global_);
      break;
    default:
      break;
  }
}

TarEntry TarNames::Resolve(const TarHeader& h) {
  TarEntry e;
  e.type = h.type;
  // A long name wins over pax records, which win over the header's own fields; records of this
  // entry win over global ones.
  auto pick = [](const std::string& longText, const std::optional<std::string>& local,
                 const std::optional<std::string>& global, const std::string& field) {
    if (!longText.empty()) return longText;
    if (local) return *local;
    if (global) return *global;
    return field;
  };
  // The sparse name wins over all others, even a long name; only the name is trimmed, and the link
  // target is kept as found.
  e.name = Trimmed(local_.sparseName ? *local_.sparseName : pick(longName_, local_.path, global_.path, h.name));
  e.linkName = pick(longLink_, local_.linkPath, global_.linkPath, h.linkName);
  // A pax size stands for sizes that the header field cannot hold.
  std::optional<int64_t> paxSize = local_.size ? local_.size : global_.size;
  // A negative pax size falls back to the header's size field.
  if (paxSize && *paxSize < 0) paxSize.reset();
  // TarDataSize still zeroes the size of folders, devices and pipes, whatever pax says.
  e.size = TarDataSize(h.type, paxSize ? *paxSize : h.size);
  e.mtime = local_.mtime ? local_.mtime : global_.mtime ? global_.mtime : h.mtime;
  e.sparse = h.type == tar_type::kGnuSparse || local_.sparse;
  e.fullSize = e.size;
  // Full size starts as the data size, is replaced by the GNU header's real size, then by a
  // non-negative pax real size.
  if (h.sparseRealSize) e.fullSize = *h.sparseRealSize;
  if (local_.sparseRealSize && *local_.sparseRealSize >= 0) e.fullSize = *local_.sparseRealSize;
  longName_.clear();
  longLink_.clear();
  // Global records stay in force for every later entry.
  local_ = TarPaxRecords();
  return e;
}

}  // namespace engine
