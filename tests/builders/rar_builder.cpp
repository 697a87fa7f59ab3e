#include "tests/builders/rar_builder.h"

#include "engine/crc.h"
#include "tests/builders/byte_writer.h"

namespace testbuild {
namespace {

// A finished RAR 1.5-4 header: `body` starts at the type byte; the CRC-16 (low half of the
// CRC-32 of the body) goes in front.
std::string Header(const std::string& body) {
  ByteWriter w;
  w.U16(engine::Crc32Of(body.data(), body.size()) & 0xFFFF).Bytes(body);
  return w.Str();
}

// Type, flags and size (counting the CRC) followed by the rest of a header.
std::string Block(uint8_t type, uint16_t flags, const std::string& rest) {
  ByteWriter w;
  w.U8(type).U16(flags).U16(static_cast<uint32_t>(7 + rest.size())).Bytes(rest);
  return Header(w.Str());
}

std::string CommentBlock(const std::string& text) {
  ByteWriter w;
  w.U16(static_cast<uint32_t>(text.size())).U8(15).U8('0');
  w.U16(engine::Crc32Of(text.data(), text.size()) & 0xFFFF).Bytes(text);
  return Block(0x75, 0, w.Str());
}

}  // namespace

std::string BuildRar4(const RarArchive& archive) {
  ByteWriter out;
  out.Bytes(std::string("Rar!\x1a\x07\x00", 7));
  {
    ByteWriter rest;
    rest.U16(0).U32(0);
    if (!archive.mainComment.empty()) rest.Bytes(CommentBlock(archive.mainComment));
    out.Bytes(Block(0x73, archive.mainComment.empty() ? 0 : 0x02, rest.Str()));
  }
  for (const RarEntry& e : archive.entries) {
    const uint16_t flags = static_cast<uint16_t>(0x8000 | e.extraFlags);
    ByteWriter rest;
    rest.U32(static_cast<uint32_t>(e.data.size()));
    rest.U32(e.originalSize.value_or(static_cast<uint32_t>(e.data.size())));
    rest.U8(e.hostOs).U32(engine::Crc32Of(e.data.data(), e.data.size())).U32(e.dosDateTime);
    rest.U8(e.versionToExtract).U8(e.method).U16(static_cast<uint32_t>(e.name.size())).U32(e.attributes);
    rest.Bytes(e.name);
    if (flags & 0x400) rest.Bytes("SALTSALT");
    if (flags & 0x1000) rest.U16(0x8000);  // modification time present, no extra precision
    if (flags & 0x08) rest.Bytes(CommentBlock(e.comment));
    out.Bytes(Block(e.blockType, flags, rest.Str())).Bytes(e.data);
  }
  if (archive.endBlock) out.Bytes(Block(0x7B, 0x4000, ""));
  return out.Str();
}

std::string BuildRar5Empty() {
  // Each header: CRC-32 of what follows it, size (one-byte vint), type, flags, type fields.
  auto header = [](std::string body) {
    body.insert(body.begin(), static_cast<char>(body.size()));
    ByteWriter w;
    w.U32(engine::Crc32Of(body.data(), body.size())).Bytes(body);
    return w.Str();
  };
  return std::string("Rar!\x1a\x07\x01\x00", 8) + header(std::string("\x01\x00\x00", 3)) +
         header(std::string("\x05\x00\x00", 3));
}

}  // namespace testbuild
