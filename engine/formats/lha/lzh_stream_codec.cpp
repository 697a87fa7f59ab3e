/*
 * Moves one LHA entry's bytes between a file stream and an entry output, in either direction, with
 * the chosen method. LzhStreamCodec wraps the source in a CodecInput and the target in a
 * CodecOutput, then lets the method routine pump data from one to the other. CodecInput reads 8 KB
 * pieces up to the limit, keeps a CRC-16 of the bytes read, descrambles and reports progress.
 * CodecOutput enforces the compression budget, scrambles, and keeps the CRC-16 and byte sum of
 * what it stores.
 */
#include "engine/formats/lha/lzh_stream_codec.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/codec/lh1_encoder.h"
#include "engine/codec/lh5_encoder.h"
#include "engine/core/entry_io.h"
#include "engine/core/entry_sink.h"
#include "engine/crc.h"
#include "engine/formats/lha/comp_lha_errors.h"
#include "engine/formats/lha/lzh_method_decode.h"

namespace engine {

namespace {

constexpr size_t kBlock = 8192;
// Used for a password whose byte product is 0, because a key of 0 means no scrambling.
constexpr uint32_t kZeroProductKey = 0x2A4C485Au;

// Keystream of the scramble: the key's bytes, lowest first, restarting for every entry.
class Scrambler {
 public:
  explicit Scrambler(uint32_t key) : key_(key) {}
  bool Active() const { return key_ != 0; }
  void Apply(uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      // Example: key 0x11223344 gives the bytes 0x44, 0x33, 0x22, 0x11, then 0x44 again; each
      // entry gets its own Scrambler, so the cycle restarts per entry.
      p[i] ^= static_cast<uint8_t>(key_ >> (8 * position_));
      position_ = (position_ + 1) & 3;
    }
  }

 private:
  uint32_t key_;
  unsigned position_ = 0;
};

// The codec's input side: 8 KB reads limited to the entry, CRC-16 of the bytes as read,
// descrambling, and the progress and cancel check after each block.
class CodecInput : public EntryInput {
 public:
  CodecInput(const LzhCodecRun& run, FileStream& in, uint64_t limit, bool descramble)
      : run_(run), in_(in), total_(limit), left_(limit), scrambler_(descramble ? run.key : 0) {}

  size_t Read(uint8_t* dst, size_t n) override {
    // Never more than one block or the bytes left of the entry; once left_ is 0 the method sees
    // end of input.
    size_t want = static_cast<size_t>(std::min<uint64_t>({n, kBlock, left_}));
    if (want == 0) return 0;
    size_t got = in_.Read(dst, want);
    left_ -= got;
    if (got < want) left_ = 0;  // the input ended early
    done_ += got;
    // The CRC covers the bytes as they lie in the file, before descrambling.
    Crc16Buffer(dst, static_cast<ptrdiff_t>(got), crc_);
    if (scrambler_.Active()) scrambler_.Apply(dst, got);
    int32_t percent = PercentOf(done_, total_);
    if (run_.onProgress) run_.onProgress(percent);
    // Checked after the block is counted, so a cancel raises an exception instead of returning a
    // short read; the handler gets percent by reference and may set it to -1.
    if ((run_.cancel && *run_.cancel) || percent == -1 || CancelRequested()) throw ECompLHAOperationAborted(lha_text::kCancelled);
    return got;
  }
  uint16_t Crc() const { return static_cast<uint16_t>(crc_); }

 private:
  const LzhCodecRun& run_;
  FileStream& in_;
  uint64_t total_, left_, done_ = 0;
  uint32_t crc_ = 0;
  Scrambler scrambler_;
};

// The output side: the budget (compressing may not write more than the input had), scrambling,
// and the check value of the bytes as stored.
class CodecOutput : public EntryOutput {
 public:
  CodecOutput(EntryOutput& out, uint64_t budget, uint32_t key) : out_(out), budget_(budget), scrambler_(key) {}

  void Write(const uint8_t* src, size_t n) override {
    // written_ never passes budget_, so the subtraction cannot wrap; with budget 1000, 990 written
    // and n 20, the write throws before any of it is stored.
    if (n > budget_ - written_) throw EUnableToCompress(lha_text::kCannotCompress);
    const uint8_t* p = src;
    if (scrambler_.Active()) {
      // The copy is scrambled, so the encoder's buffer stays as it was.
      scratch_.assign(src, src + n);
      scrambler_.Apply(scratch_.data(), n);
      p = scratch_.data();
    }
    // CRC and sum are of the scrambled bytes, the ones that reach the archive.
    Crc16Buffer(p, static_cast<ptrdiff_t>(n), crc_);
    for (size_t i = 0; i < n; ++i) sum_ += p[i];
    out_.Write(p, n);
    written_ += n;
  }
  uint64_t Written() const { return written_; }
  uint16_t Crc() const { return static_cast<uint16_t>(crc_); }
  uint16_t Sum() const { return static_cast<uint16_t>(sum_); }

 private:
  EntryOutput& out_;
  uint64_t budget_, written_ = 0;
  uint32_t crc_ = 0, sum_ = 0;
  Scrambler scrambler_;
  std::vector<uint8_t> scratch_;
};

// Reads until the input reports 0 bytes, so the input limit, not originalSize, decides the length.
void Copy(EntryInput& in, EntryOutput& out) {
  std::array<uint8_t, kBlock> buf;
  while (size_t n = in.Read(buf.data(), buf.size())) out.Write(buf.data(), n);
}

// TCompress run-length data: 0x94 n repeats the last byte n - 1 more times, 0x94 0 is the
// marker itself.
void ExpandRunLength(EntryInput& in, EntryOutput& out) {
  constexpr uint8_t kMarker = 0x94;
  std::vector<uint8_t> produced;
  uint8_t last = 0;
  // last and afterMarker outlive each block, so a marker at the end of one read pairs with the
  // first byte of the next; a marker that ends the input adds nothing.
  bool afterMarker = false;
  std::array<uint8_t, kBlock> buf;
  while (size_t n = in.Read(buf.data(), buf.size())) {
    produced.clear();
    for (size_t i = 0; i < n; ++i) {
      uint8_t b = buf[i];
      if (afterMarker) {
        afterMarker = false;
        if (b == 0) {
          produced.push_back(kMarker);
        } else {
          // A count of 1 adds no bytes; a count of 5 adds four copies of last.
          produced.insert(produced.end(), b - 1u, last);
        }
        last = kMarker;
      } else if (b == kMarker) {
        afterMarker = true;
      } else {
        produced.push_back(b);
        last = b;
      }
    }
    out.Write(produced.data(), produced.size());
  }
}

}  // namespace

const char* MethodId(TCompLHAMethod method) {
  static const char* const kIds[] = {"-lh0-", "-lh1-", "-lh5-", "-rle-"};
  // Indexed by the enum's value, so the table's order must follow TCompLHAMethod.
  return kIds[static_cast<int>(method)];
}

uint32_t PasswordKey(const std::string& password) {
  if (password.empty()) return 0;
  uint32_t key = 1;
  // Multiplies modulo 2^32: "ab" gives 97 * 98 = 9506.
  for (unsigned char c : password) key *= c;
  return key ? key : kZeroProductKey;
}

int32_t PercentOf(uint64_t a, uint64_t b) {
  if (b == 0) return 100;
  // Dividing b first keeps a * 100 from overflowing for large sizes: a 50000 and b 200000 give
  // 50000 / 2000 = 25.
  if (b >= 100001) return static_cast<int32_t>(a / (b / 100));
  return static_cast<int32_t>(a * 100 / b);
}

uint64_t LzhStreamCodec(const LzhCodecRun& run, EntryOutput& output, FileStream& input,
                        LzhDirection direction, uint16_t& check, TCompLHAMethod method,
                        uint64_t originalSize, uint64_t inputLimit) {
  const bool compress = direction == LzhDirection::Compress;
  // Only an expansion of scrambled data descrambles its input, and only a compression with a key
  // scrambles its output.
  CodecInput in(run, input, inputLimit, !compress && run.scrambledInput);
  CodecOutput out(output, compress ? inputLimit : UINT64_MAX, compress ? run.key : 0);
  if (compress) {
    switch (method) {
      case TCompLHAMethod::colh0: Copy(in, out); break;
      case TCompLHAMethod::colh1: EncodeLh1(in, out); break;
      case TCompLHAMethod::colh5: EncodeLh5(in, out); break;
      case TCompLHAMethod::coTCR: break;  // never chosen for adding (see the writer)
    }
    // The compress check is of the source bytes; the expand check below is of the bytes written.
    check = in.Crc();
    return out.Written();
  }
  switch (method) {
    case TCompLHAMethod::colh0: Copy(in, out); break;
    case TCompLHAMethod::colh1:
    // Only the LZH decoders are bounded by originalSize; stored and run-length data run until the
    // input limit.
    case TCompLHAMethod::colh5: DecodeLzhMethod(method == TCompLHAMethod::colh1, in, out, originalSize); break;
    case TCompLHAMethod::coTCR: ExpandRunLength(in, out); break;
  }
  check = run.tcompressSum ? out.Sum() : out.Crc();
  return out.Written();
}

}  // namespace engine
