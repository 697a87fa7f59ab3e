// Encodes and decodes 100 MB of random bytes with codeprobe and with the peer tools (base64,
// uuencode, uudecode), interleaved round by round. Every command's exit status is checked and
// every decoded file compared with the original. Prints medians with min-max and the ratio
// peer time / our time (above 1: we are faster).
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr size_t kSize = 100u << 20;
constexpr int kRounds = 5;

double RunTimed(const std::string& command) {
  auto start = std::chrono::steady_clock::now();
  int status = std::system(command.c_str());
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench_encode: failed: %s\n", command.c_str());
    std::exit(1);
  }
  return seconds;
}

void MustBeSame(const std::string& a, const std::string& b) {
  if (std::system(("cmp -s '" + a + "' '" + b + "'").c_str()) != 0) {
    std::fprintf(stderr, "bench_encode: %s differs from %s\n", a.c_str(), b.c_str());
    std::exit(1);
  }
}

struct Pair {
  std::string task, peerName, ours, peer, ourOutput, peerOutput;
  std::vector<double> ourTimes, peerTimes;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  // In memory (tmpfs) when the machine has one, so that disk noise does not drown the codecs.
  std::string base = fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string();
  std::string pattern = base + "/bench-encode-XXXXXX";
  if (!::mkdtemp(pattern.data())) return 1;
  const std::string dir = pattern;
  const std::string in = dir + "/in.bin";
  {
    std::mt19937_64 gen(42);
    std::vector<uint64_t> words(kSize / 8);
    for (auto& w : words) w = gen();
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(words.data()), kSize);
  }
  const std::string probe = PARCELON_CODEPROBE;
  fs::create_directory(dir + "/ours");
  fs::create_directory(dir + "/peer");
  // Encoded inputs for the decoders, made once by each side's own encoder.
  RunTimed(probe + " encode b64 " + in + " " + dir + " > /dev/null");
  RunTimed(probe + " encode uu " + in + " " + dir + " > /dev/null");
  RunTimed("base64 " + in + " > " + dir + "/peer.b64");
  RunTimed("uuencode " + in + " peer.bin > " + dir + "/peer.uu");

  std::vector<Pair> pairs = {
      {"Base64 encode", "base64", probe + " encode b64 " + in + " " + dir + "/ours > /dev/null",
       "base64 -w 72 " + in + " > " + dir + "/peer/out.b64", "", "", {}, {}},
      {"Base64 decode", "base64 -d", probe + " decode " + dir + "/in0.B64 " + dir + "/ours > /dev/null",
       "base64 -d " + dir + "/peer.b64 > " + dir + "/peer/in", dir + "/ours/in0", dir + "/peer/in", {}, {}},
      {"UU encode", "uuencode", probe + " encode uu " + in + " " + dir + "/ours > /dev/null",
       "uuencode " + in + " peer.bin > " + dir + "/peer/out.uu", "", "", {}, {}},
      {"UU decode", "uudecode", probe + " decode " + dir + "/in0.UUE " + dir + "/ours > /dev/null",
       "uudecode -o " + dir + "/peer/in.bin " + dir + "/peer.uu", dir + "/ours/in.bin", dir + "/peer/in.bin", {}, {}},
  };
  for (int round = 0; round < kRounds; ++round) {
    for (auto& p : pairs) {
      // Alternate who goes first, so neither side always finds a warm cache.
      if (round % 2 == 0) {
        p.ourTimes.push_back(RunTimed(p.ours));
        p.peerTimes.push_back(RunTimed(p.peer));
      } else {
        p.peerTimes.push_back(RunTimed(p.peer));
        p.ourTimes.push_back(RunTimed(p.ours));
      }
      if (!p.ourOutput.empty()) {
        MustBeSame(p.ourOutput, in);
        MustBeSame(p.peerOutput, in);
      }
    }
  }
  std::printf("100 MB random data, %d rounds, seconds: median (min-max)\n", kRounds);
  for (const auto& p : pairs) {
    auto [ourMin, ourMax] = std::minmax_element(p.ourTimes.begin(), p.ourTimes.end());
    auto [peerMin, peerMax] = std::minmax_element(p.peerTimes.begin(), p.peerTimes.end());
    double ours = Median(p.ourTimes), peer = Median(p.peerTimes);
    std::printf("%-14s codeprobe %.3f (%.3f-%.3f)   %-9s %.3f (%.3f-%.3f)   %s/codeprobe %.2fx\n", p.task.c_str(), ours,
                *ourMin, *ourMax, p.peerName.c_str(), peer, *peerMin, *peerMax, p.peerName.c_str(), peer / ours);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
