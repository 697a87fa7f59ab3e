/*
 * Builds the fixed sample archives in memory and picks one by its format name. Each format gets
 * one small set of entries, which is handed to that format's builder. Most entries are plain text;
 * some declare a method, original size or CRC that the given bytes do not match, or carry folders,
 * long names, comments or extended headers. SampleFormats must list exactly the names that
 * SampleArchive accepts.
 */
#include "tests/builders/sample_archives.h"

#include <stdexcept>

#include "tests/builders/bh_builder.h"
#include "tests/builders/byte_writer.h"
#include "tests/builders/cab_builder.h"
#include "tests/builders/ha_builder.h"
#include "tests/builders/lha_builder.h"
#include "tests/builders/pak_builder.h"
#include "tests/builders/rar_builder.h"
#include "tests/builders/zoo_builder.h"

namespace testbuild {
namespace {

const std::string kHello = "Hello, world!\n";
const std::string kLines = "line one\nline two\nline three\n";

std::string Bh() {
  BhEntry a, b, c;
  // Every seconds value passed to DosDateTime in this file is even, which DOS date-time holds
  // exactly because it stores seconds in steps of two.
  a.name = "HELLO.TXT", a.data = kHello, a.dosDateTime = DosDateTime(2001, 2, 3, 4, 5, 6);
  b.name = "DOCS\\LINES.TXT", b.data = kLines, b.dosDateTime = DosDateTime(1999, 12, 31, 23, 59, 58);
  b.attributes = 0x21;
  // Nine bytes stand as packed data of method 1, while the entry declares an original size of 40
  // and a CRC of its own.
  c.name = "FUSED.BIN", c.data = "xyzxyzxyz", c.method = 1, c.dosDateTime = DosDateTime(2010, 6, 7, 8, 9, 10);
  c.originalSize = 40, c.crc = 0x12345678;
  return BuildBh({a, b, c});
}

std::string Ha() {
  HaEntry a, b, c;
  a.name = "hello.txt", a.data = kHello, a.unixTime = 1000000000;
  b.path = "docs\xff", b.name = "lines.txt", b.data = kLines, b.unixTime = 1100000000;
  // As in Bh, the packed entry states its original size and CRC instead of leaving them to be
  // taken from its nine bytes.
  c.name = "packed.bin", c.data = "abcabcabc", c.method = 2, c.unixTime = 1200000000;
  c.originalSize = 100, c.crc = 0xCAFEBABE;
  return BuildHa({a, b, c});
}

std::string Rar4() {
  RarEntry a, b, c;
  a.name = "hello.txt", a.data = kHello, a.dosDateTime = DosDateTime(2003, 4, 5, 6, 7, 8);
  b.name = "docs\\lines.txt", b.data = kLines, b.versionToExtract = 29, b.hostOs = 2;
  b.dosDateTime = DosDateTime(2004, 5, 6, 7, 8, 10), b.attributes = 0x21, b.extraFlags = 0x1000;
  // The method is the character '5', with an original size of 64 for ten bytes of data.
  c.name = "best.bin", c.data = "0123456789", c.method = '5', c.dosDateTime = DosDateTime(2005, 1, 1, 0, 0, 0);
  c.originalSize = 64;
  RarArchive r;
  r.entries = {a, b, c};
  return BuildRar4(r);
}

std::string Zoo() {
  ZooEntry a, b;
  a.name = "hello.txt", a.data = kHello, a.dosDateTime = DosDateTime(1995, 7, 8, 9, 10, 12);
  // The second entry has a short name, a long name, a folder and a comment of its own; the archive
  // comment goes after the header.
  b.name = "longna~1.txt", b.longName = "long name of lines.txt", b.dirName = "docs/sub";
  b.data = kLines, b.dosDateTime = DosDateTime(1996, 8, 9, 10, 11, 12), b.comment = "entry comment";
  return BuildZoo({a, b}, "archive comment");
}

// Level 1 with an attribute header before the folder header, a name extension, and level 0.
std::string Lha() {
  LhaEntry a, b, c;
  a.name = "short.txt", a.data = kHello, a.dosDateTime = DosDateTime(2002, 3, 4, 5, 6, 8), a.crc = 0x1234;
  a.extended = {{0x40, std::string("\x20\x00", 2)}, {0x02, "docs\xffsub\xff"}};
  b.name = "x", b.data = kLines, b.dosDateTime = DosDateTime(2003, 4, 5, 6, 7, 8), b.crc = 0x5678;
  b.extended = {{0x01, "renamed.txt"}, {0x02, "top"}};
  c.name = "old\\level0.txt", c.data = "abc", c.level = 0, c.dosDateTime = DosDateTime(1998, 1, 2, 3, 4, 6);
  c.crc = 0x9ABC;
  return BuildLha({a, b, c});
}

std::string Pak() {
  PakEntry a, b;
  // Both entries use packing methods 10 and 11 and declare original sizes larger than their data.
  a.name = "CRUSH.TXT", a.data = "crushed-bytes", a.method = 10, a.dosDateTime = DosDateTime(1990, 1, 2, 3, 4, 6);
  a.originalSize = 200;
  b.name = "DISTIL.TXT", b.data = "distilled", b.method = 11, b.dosDateTime = DosDateTime(1991, 2, 3, 4, 5, 6);
  b.originalSize = 300;
  return BuildPak({a, b});
}

std::string Cab() {
  CabFile a, b;
  a.name = "hello.txt", a.data = kHello, a.dosDateTime = DosDateTime(2012, 3, 4, 5, 6, 8);
  b.name = "docs\\lines.txt", b.data = kLines, b.dosDateTime = DosDateTime(2013, 4, 5, 6, 7, 8), b.attributes = 0x21;
  CabArchive c;
  c.files = {a, b};
  return BuildCab(c);
}

}  // namespace

std::vector<std::string> SampleFormats() { return {"bh", "ha", "lha", "rar4", "rar5", "zoo", "pak", "cab"}; }

std::string SampleArchive(const std::string& format) {
  if (format == "bh") return Bh();
  if (format == "ha") return Ha();
  if (format == "lha") return Lha();
  if (format == "rar4") return Rar4();
  // rar5 has no entry list here; its archive comes whole from BuildRar5Empty.
  if (format == "rar5") return BuildRar5Empty();
  if (format == "zoo") return Zoo();
  if (format == "pak") return Pak();
  if (format == "cab") return Cab();
  // Any other name throws std::invalid_argument carrying that name.
  throw std::invalid_argument("no sample archive of format " + format);
}

}  // namespace testbuild
