#include "engine/core/shared_routines.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

namespace engine {

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Where the name part of a path starts: after its last slash or backslash. A plain loop:
// find_last_of with a two-character set searches that set once per character of the path.
size_t NameStart(std::string_view s) {
  for (size_t i = s.size(); i > 0; --i)
    if (s[i - 1] == '/' || s[i - 1] == '\\') return i;
  return 0;
}

std::string NamePart(std::string_view s) { return std::string(s.substr(NameStart(s))); }

// "*.*", the usual mask, against a name part free of wildcards, without the general walk: it
// gives what the walk gives. A name without a dot gets ".*" and matches; a name with a dot that
// does not end in one matches; a name ending in a dot loses that dot and matches only when a
// dot is left that is not its last character ("a.b." does, "ab." and "a.." do not).
bool MatchesAllMask(std::string_view name) {
  if (name.back() != '.') return true;
  return name.size() >= 3 && name.substr(0, name.size() - 2).find('.') != std::string_view::npos;
}

bool HasWildcard(std::string_view s) {
  for (char c : s)
    if (c == '*' || c == '?') return true;
  return false;
}

// MatchFileSpec's walk. The rule restarts on the rest of both names after every "*": each rest
// is cut to its name part again and gets the dot treatment again (a last "." dropped, ".*" appended to a name
// without a dot when the other side has ".*"). Every text that can come up that way is a piece
// of one of the two names, base[s, e), followed by one of four tails ("", "*", ".*", "*.*"), so
// a side's state is (s, e, tail) and the whole match is a walk over pairs of states. The search
// after a star decides each pair of states once (the answers are remembered in a table kept by
// the thread), which bounds the work by the product of the two lengths however many stars
// there are.
constexpr std::string_view kTails[] = {"", "*", ".*", "*.*"};
// The tail left when its first character is taken.
constexpr uint8_t kTailRest[] = {0, 0, 1, 2};

// One name part with running counts, so that a state answers its questions at once.
struct Text {
  std::string_view base;
  std::vector<uint32_t> dots, dotStars, stars;  // counts before each position

  void Set(std::string_view s) {
    base = s;
    const size_t n = s.size();
    dots.assign(n + 1, 0);
    dotStars.assign(n + 1, 0);
    stars.assign(n + 1, 0);
    for (size_t i = 0; i < n; ++i) {
      dots[i + 1] = dots[i] + (s[i] == '.');
      dotStars[i + 1] = dotStars[i] + (s[i] == '.' && i + 1 < n && s[i + 1] == '*');
      stars[i + 1] = stars[i] + (s[i] == '*');
    }
  }
};

// base[s, e) followed by kTails[t]. Tails "*" and "*.*" only follow an empty piece.
struct State {
  uint32_t s, e;
  uint8_t t;
};

bool Empty(const State& x) { return x.s == x.e && x.t == 0; }
size_t Length(const State& x) { return x.e - x.s + kTails[x.t].size(); }
char First(const Text& T, const State& x) { return x.s < x.e ? T.base[x.s] : kTails[x.t][0]; }
char Last(const Text& T, const State& x) { return x.t ? kTails[x.t].back() : T.base[x.e - 1]; }
State Next(const State& x) {
  return x.s < x.e ? State{x.s + 1, x.e, x.t} : State{x.s, x.e, kTailRest[x.t]};
}
bool HasDot(const Text& T, const State& x) { return x.t >= 2 || T.dots[x.e] > T.dots[x.s]; }
bool HasDotStar(const Text& T, const State& x) {
  return x.t >= 2 || (x.e - x.s >= 2 && T.dotStars[x.e - 1] > T.dotStars[x.s]);
}
bool AllStars(const Text& T, const State& x) {
  return x.t <= 1 && T.stars[x.e] - T.stars[x.s] == x.e - x.s;
}

thread_local uint64_t g_matchSteps = 0;

// Decided pairs of states, per thread, forgotten between matches by a generation count.
class Memo {
 public:
  enum Kind : uint8_t { kStarInA, kStarInB };

  void Start() {
    if (++generation_ == 0) {  // wrapped: forget everything for real
      for (Slot& slot : slots_) slot.generation = 0;
      generation_ = 1;
    }
    used_ = 0;
  }
  // The remembered answer: 0 false, 1 true, -1 not decided yet.
  int Find(Kind kind, const State& a, const State& b) const {
    if (slots_.empty()) return -1;
    const auto [k1, k2, k3] = Key(kind, a, b);
    for (size_t i = Hash(k1, k2, k3) & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      const Slot& slot = slots_[i];
      if (slot.generation != generation_) return -1;
      if (slot.k1 == k1 && slot.k2 == k2 && slot.k3 == k3) return slot.value;
    }
  }
  void Keep(Kind kind, const State& a, const State& b, bool value) {
    if (2 * (used_ + 1) > slots_.size()) Grow();
    const auto [k1, k2, k3] = Key(kind, a, b);
    for (size_t i = Hash(k1, k2, k3) & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      Slot& slot = slots_[i];
      if (slot.generation != generation_) {
        slot = {k1, k2, k3, generation_, value};
        ++used_;
        return;
      }
      if (slot.k1 == k1 && slot.k2 == k2 && slot.k3 == k3) {
        slot.value = value;
        return;
      }
    }
  }

 private:
  struct Slot {
    uint64_t k1 = 0, k2 = 0;
    uint8_t k3 = 0;
    uint32_t generation = 0;
    bool value = false;
  };
  struct Keys {
    uint64_t k1, k2;
    uint8_t k3;
  };
  static Keys Key(Kind kind, const State& a, const State& b) {
    return {uint64_t{a.s} | uint64_t{a.e} << 32, uint64_t{b.s} | uint64_t{b.e} << 32,
            static_cast<uint8_t>(a.t << 4 | b.t << 2 | kind)};
  }
  static size_t Hash(uint64_t k1, uint64_t k2, uint8_t k3) {
    uint64_t h = (k1 ^ (k2 * 0x9E3779B97F4A7C15ull) ^ k3) * 0xBF58476D1CE4E5B9ull;
    return static_cast<size_t>(h ^ (h >> 31));
  }
  void Grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 256 : old.size() * 2, Slot{});
    used_ = 0;
    for (const Slot& slot : old)
      if (slot.generation == generation_) {
        for (size_t i = Hash(slot.k1, slot.k2, slot.k3) & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1))
          if (slots_[i].generation != generation_) {
            slots_[i] = slot;
            ++used_;
            break;
          }
      }
  }

  std::vector<Slot> slots_;
  size_t used_ = 0;
  uint32_t generation_ = 0;
};

class FileSpecMatcher {
 public:
  FileSpecMatcher(Text& a, Text& b, Memo& memo) : A_(a), B_(b), memo_(memo) {}
  uint64_t steps = 0;  // characters compared and positions tried, for MatchFileSpecSteps

  // Steps 2 to 6 of the rule on the two states: the dot treatment, the start value, the walk.
  bool Match(State a, State b) {
    if (!Empty(a) && Last(A_, a) == '.')
      a = {a.s, a.e - 1, 0};  // a last "." is always in the piece: the tails end in "*"
    else if (!HasDot(A_, a) && HasDotStar(B_, b))
      a = Append(a);
    if (!Empty(b) && Last(B_, b) == '.')
      b = {b.s, b.e - 1, 0};
    else if (!HasDot(B_, b) && HasDotStar(A_, a))
      b = Append(b);
    bool start;
    if (!Empty(a) && !Empty(b))
      start = true;
    else if (Empty(a) && Empty(b))
      start = false;
    else
      start = Empty(a) ? First(B_, b) == '*' : First(A_, a) == '*';
    return start && Walk(a, b);
  }

 private:
  static State Append(const State& x) { return {x.s, x.e, static_cast<uint8_t>(x.t == 0 ? 2 : 3)}; }

  // The walk from the left, without the dot treatment, until a "*" hands the rest on.
  bool Walk(State a, State b) {
    while (!Empty(a) && !Empty(b)) {
      ++steps;
      const char ca = First(A_, a), cb = First(B_, b);
      if (ca == '?' || cb == '?') {
        a = Next(a), b = Next(b);
      } else if (ca == '*') {
        if (Length(a) == 1) return true;
        return StarInA(Next(a), b);
      } else if (cb == '*') {
        if (Length(b) == 1) return true;
        return StarInB(a, Next(b));
      } else if (Upper(ca) != Upper(cb)) {
        return false;
      } else {
        a = Next(a), b = Next(b);
      }
    }
    return AllStars(B_, b) && AllStars(A_, a);
  }

  // The rest of A against B's rest from each of its positions in turn (B not empty).
  // Every position tried gets the answer too (a success further on holds for the earlier
  // ones, a failure to the end for all), so no later search walks the same stretch again.
  bool StarInA(const State& a, const State& b) {
    State k = b;
    bool found = false;
    for (;;) {
      ++steps;
      const int known = memo_.Find(Memo::kStarInA, a, k);
      if (known >= 0) {
        found = known;
        break;
      }
      if (Match(a, k)) {
        found = true;
        break;
      }
      if (Length(k) == 1) break;
      k = Next(k);
    }
    for (State i = b;; i = Next(i)) {
      memo_.Keep(Memo::kStarInA, a, i, found);
      if (i.s == k.s && i.t == k.t) break;
    }
    return found;
  }

  bool StarInB(const State& a, const State& b) {
    State k = a;
    bool found = false;
    for (;;) {
      ++steps;
      const int known = memo_.Find(Memo::kStarInB, k, b);
      if (known >= 0) {
        found = known;
        break;
      }
      if (Match(k, b)) {
        found = true;
        break;
      }
      if (Length(k) == 1) break;
      k = Next(k);
    }
    for (State i = a;; i = Next(i)) {
      memo_.Keep(Memo::kStarInB, i, b, found);
      if (i.s == k.s && i.t == k.t) break;
    }
    return found;
  }

  const Text& A_;
  const Text& B_;
  Memo& memo_;
};

}  // namespace

namespace {
// The general walk, kept out of line: the fast paths of MatchFileSpec stay free of its
// thread-local state.
[[gnu::noinline]] bool MatchFileSpecWalk(std::string_view na, std::string_view nb) {
  thread_local Text ta, tb;
  thread_local Memo memo;
  ta.Set(na);
  tb.Set(nb);
  memo.Start();
  FileSpecMatcher m(ta, tb, memo);
  const bool found =
      m.Match(State{0, static_cast<uint32_t>(na.size()), 0}, State{0, static_cast<uint32_t>(nb.size()), 0});
  g_matchSteps += m.steps;
  return found;
}
}  // namespace

bool MatchFileSpec(std::string_view a, std::string_view b) {
  if (b.size() == 3 && b[0] == '*' && b[1] == '.' && b[2] == '*') {
    // The usual mask, met for every entry of a run: one pass over a's name part finds where it
    // starts and whether it holds wildcards.
    size_t i = a.size();
    bool wild = false;
    for (; i > 0; --i) {
      const char c = a[i - 1];
      if (c == '/' || c == '\\') break;
      wild |= c == '*' || c == '?';
    }
    if (i == a.size()) return a.empty() && MatchFileSpecWalk(a, b);
    if (!wild) return MatchesAllMask(a.substr(i));
  }
  // Step 1: the name parts ("/" counts as "\"); a name that ends in a separator matches nothing.
  const std::string_view na = a.substr(NameStart(a)), nb = b.substr(NameStart(b));
  if ((!a.empty() && na.empty()) || (!b.empty() && nb.empty())) return false;
  if (nb == "*.*" && !na.empty() && !HasWildcard(na)) return MatchesAllMask(na);
  if (na == "*.*" && !nb.empty() && !HasWildcard(nb)) return MatchesAllMask(nb);
  return MatchFileSpecWalk(na, nb);
}

uint64_t MatchFileSpecSteps() { return g_matchSteps; }

std::string ConvertSlashes(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

std::string AddBackslash(std::string_view path) {
  std::string s(path);
  if (!s.empty() && s.back() != '/') s += '/';
  return s;
}

std::string ExtractFilePath(std::string_view path) { return std::string(path.substr(0, NameStart(path))); }

std::string ExtractFileName(std::string_view path) { return NamePart(path); }

int64_t OctalToInt(std::string_view text) {
  uint64_t v = 0;
  for (char c : text)
    if (c >= '0' && c <= '7') v = (v << 3) | static_cast<uint64_t>(c - '0');
  return static_cast<int64_t>(v & 0x7FFFFFFFFFFFFFFFull);
}

uint32_t SwapWords(uint32_t v) { return (v << 16) | (v >> 16); }

std::string NextVolumeName(std::string_view archiveName, std::string& number) {
  std::string folder = ExtractFilePath(archiveName);
  std::string name = NamePart(archiveName);
  // The base name ends at the last dot: "backup.2024.arj" continues in "backup.2024.A01".
  std::string base = folder + name.substr(0, name.rfind('.'));
  long n = 0;
  try {
    n = std::stol(number);
  } catch (...) {
    n = 0;
  }
  ++n;
  number = std::to_string(n);
  if (n < 1 || n > 999) return {};
  std::string ext = n <= 9 ? "A0" + number : n <= 99 ? "A" + number : number;
  return base + "." + ext;
}

bool FileExistsByFind(const std::string& name) {
  if (name.empty()) return false;
  struct stat st;
  return ::stat(name.c_str(), &st) == 0;
}

std::string FindFileCaseInsensitive(const std::string& folder, const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos) return {};
  std::string dir = folder.empty() ? std::string("./") : AddBackslash(folder);
  if (FileExistsByFind(dir + name)) return dir + name;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    std::string n = e.path().filename().string();
    if (n.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < n.size() && same; ++i) same = Upper(n[i]) == Upper(name[i]);
    if (same) return dir + n;
  }
  return {};
}

bool ProgressStep(bool force, uint8_t step, uint8_t& last, int64_t total, int64_t done) {
  if (total == 0 || done == 0) return false;
  // 64-bit arithmetic: done * 100 overflows 32 bits beyond 21 MB.
  int64_t pct = static_cast<int64_t>((static_cast<__int128>(done) * 100) / total);
  uint8_t now = static_cast<uint8_t>(pct < 0 ? 0 : pct > 255 ? 255 : pct);
  uint8_t old = last;
  last = now;
  return now != old && (force || (step != 0 && now % step == 0));
}

void WipeSecret(std::string& s) {
  volatile char* p = s.data();
  for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

uint8_t SavedPercent(int64_t packed, int64_t unpacked) {
  if (packed <= 0 || unpacked <= 0 || packed >= unpacked) return 0;
  // Exact in double for sizes below 2^53; rounded in the default mode (halves to even).
  const double r = std::nearbyint(100.0 - static_cast<double>(packed) * 100.0 / static_cast<double>(unpacked));
  return r < 1 ? 1 : static_cast<uint8_t>(r);
}

std::string UpToZero(const std::string& s) { return s.substr(0, s.find('\0')); }

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace engine
