// zipprobe: drives the zip library component from the command line; the exit status is the
// zip result code of the operation (modulo 256, as every exit status).
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "engine/core/entry_sink.h"
#include "engine/core/file_size_limit.h"
#include "platform/ziplib/zip_api.h"
#include "platform/ziplib/zip_library.h"

using ziplib::TZipLibrary;

namespace {

// Returns zrParameter, so a usage error exits with the library's parameter result code, like any
// other failed operation.
int Usage() {
  std::fprintf(stderr,
               "usage: zipprobe add|freshen|update ARCHIVE [--password P] [--level N] [--recurse] [--move]\n"
               "                [--paths] FILES...\n"
               "       zipprobe delete ARCHIVE MASK...\n"
               "       zipprobe comment ARCHIVE [TEXT]\n"
               "       zipprobe extract ARCHIVE DIR [--mode all|freshen|update] [--password P] [--paths]\n"
               "       zipprobe list ARCHIVE\n");
  return ziplib::zrParameter;
}

// Options may stand anywhere after the archive; everything else is a positional word.
bool ParseOptions(TZipLibrary& zip, const std::vector<std::string>& args, std::vector<std::string>& words,
                  int* mode) {
  // Options are read before the command is checked, so each option sets its field on zip whatever
  // the command. For example, --move is also accepted with delete.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool hasValue = i + 1 < args.size();
    // An option that expects a value but stands last (for example "zipprobe add a.zip --level")
    // fails the "--" test below and gives the usage text.
    if (a == "--password" && hasValue) {
      zip.Password = args[++i];
    } else if (a == "--level" && hasValue) {
      // atoi does no checking: a level that is not a number becomes 0.
      zip.Compression = std::atoi(args[++i].c_str());
    } else if (a == "--mode" && hasValue && mode) {
      const std::string& m = args[++i];
      if (m == "all") *mode = 0;
      else if (m == "freshen") *mode = 1;
      else if (m == "update") *mode = 2;
      else return false;
    } else if (a == "--recurse") {
      zip.Recurse = true;
    } else if (a == "--move") {
      zip.MoveFiles = true;
    } else if (a == "--paths") {
      zip.UsePaths = true;
    } else if (a.rfind("--", 0) == 0) {
      return false;
    } else {
      words.push_back(a);
    }
  }
  return true;
}

// The time is shown in local time. The 19-character result fits the buffer with room left over.
std::string DateText(std::time_t t) {
  char buf[32];
  std::tm tm{};
  localtime_r(&t, &tm);
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

}  // namespace

// Declared here so that main, above its body, can wrap it.
int Run(int argc, char** argv);

// Shells keep 8 bits of an exit status, so the codes above 255 (280, 370, 400) also go to stderr.
int main(int argc, char** argv) {
  // Interrupted, the archive being written is abandoned: its temporary file goes, the old
  // archive stays.
  struct sigaction sa {};
  // The handler only requests a cancel. The running operation notices the request and stops.
  sa.sa_handler = [](int) { engine::RequestCancel(); };
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGPIPE, SIGHUP}) sigaction(sig, &sa, nullptr);
  engine::FailWritesPastFileSizeLimit();
  int result = Run(argc, argv);
  // A missing library gets one more line giving the loader's own reason.
  if (result == ziplib::zrLibraryMissing)
    std::fprintf(stderr, "zipprobe: libzip could not be loaded: %s\n", ziplib::ZipApiError().c_str());
  if (result != 0) std::fprintf(stderr, "zipprobe: zip result %d\n", result);
  // The full code is returned. The shell keeps its low 8 bits, so a result of 280 exits as 24, and
  // only the stderr line shows 280.
  return result;
}

int Run(int argc, char** argv) {
  // A command and an archive are always needed; options and words are optional.
  if (argc < 3) return Usage();
  std::string cmd = argv[1];
  TZipLibrary zip;
  zip.ZipFileName = argv[2];
  std::vector<std::string> args(argv + 3, argv + argc), words;
  int mode = 0;
  if (!ParseOptions(zip, args, words, cmd == "extract" ? &mode : nullptr)) return Usage();
  // Progress reports are received and dropped, so nothing but results is printed.
  zip.OnStatus = [](const ziplib::TZipLibFileStats&) {};

  if (cmd == "add" || cmd == "freshen" || cmd == "update") {
    zip.FilesToProcess = words;
    // Add, freshen and update map to the modes 0, 1 and 2.
    return zip.Add(cmd == "add" ? 0 : cmd == "freshen" ? 1 : 2);
  }
  if (cmd == "delete") {
    zip.FilesToProcess = words;
    return zip.Delete();
  }
  if (cmd == "comment") {
    // A comment with blanks must be passed as one quoted argument; a second word gives the usage
    // text.
    if (words.size() > 1) return Usage();
    if (words.size() == 1) return zip.SetZipComment(words[0]);
    std::string text;
    int result = zip.GetZipComment(text);
    if (result == 0) std::printf("%s\n", text.c_str());
    return result;
  }
  if (cmd == "extract") {
    if (words.empty()) return Usage();
    zip.ExtractDirectory = words[0];
    // Words after DIR choose the entries to extract. With none, the list stays empty.
    zip.FilesToProcess.assign(words.begin() + 1, words.end());
    zip.Overwrite = ziplib::xowAlways;
    return zip.Extract(mode);
  }
  if (cmd == "list") {
    zip.FilesToProcess = words;
    // Each entry prints its size, compressed size, ratio, date, a "*" when encrypted, its name and
    // any comment after "  # ".
    zip.OnListing = [](const ziplib::TZipLibFileStats& s) {
      std::printf("%12llu %12llu %3d%% %s%s %s%s%s\n", static_cast<unsigned long long>(s.Size),
                  static_cast<unsigned long long>(s.CompressedSize), s.Ratio, DateText(s.DateTime).c_str(),
                  s.Encrypted ? "*" : " ", s.FileName.c_str(), s.Comment.empty() ? "" : "  # ",
                  s.Comment.c_str());
    };
    return zip.List();
  }
  return Usage();
}
