// Writes the benchmark's source tree: COUNT text files of 0.5-8 KB in folders of 100, text that
// deflates like source code (much quicker than a script at 300,000 files).
//   make_tree FOLDER COUNT
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_tree FOLDER COUNT\n");
    return 2;
  }
  const std::string top = argv[1];
  const int64_t count = std::atoll(argv[2]);
  ::mkdir(top.c_str(), 0755);
  std::string text;
  char line[128], name[64];
  for (int64_t i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "/d%03lld", static_cast<long long>(i / 100));
    const std::string folder = top + name;
    if (i % 100 == 0 && ::mkdir(folder.c_str(), 0755) != 0) return 1;
    std::snprintf(name, sizeof name, "/f%05lld.txt", static_cast<long long>(i));
    text.clear();
    const int64_t lines = 10 + (i * 7919) % 150;
    for (int64_t l = 0; l < lines; ++l) {
      const int n = std::snprintf(line, sizeof line, "line %lld of file %lld: value = %lld; /* %s */\n",
                                  static_cast<long long>(l), static_cast<long long>(i),
                                  static_cast<long long>((i * l) % 977), l % 3 ? "ok" : "check");
      text.append(line, static_cast<size_t>(n));
    }
    FILE* f = std::fopen((folder + name).c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) return 1;
  }
  return 0;
}
