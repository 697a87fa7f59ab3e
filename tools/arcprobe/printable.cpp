#include "tools/arcprobe/printable.h"

std::string Printable(std::string_view name) {
  std::string out;
  AppendPrintable(out, name);
  return out;
}

void AppendPrintable(std::string& out, std::string_view name) {
  static const char kHex[] = "0123456789abcdef";
  out.reserve(out.size() + name.size());
  size_t plain = 0;  // start of the bytes that pass unchanged, appended in one go
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    const bool escapedBackslash = c == '\\' && i + 1 < name.size() &&
                                  (name[i + 1] == 't' || name[i + 1] == 'n' || name[i + 1] == 'r' ||
                                   name[i + 1] == 'x' || name[i + 1] == '\\');
    if (c >= 0x20 && c != 0x7F && !escapedBackslash) continue;
    out.append(name.substr(plain, i - plain));
    plain = i + 1;
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (escapedBackslash) {
      out += "\\\\";
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  out.append(name.substr(plain));
}
