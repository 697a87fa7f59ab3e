#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/components.h"

// Options shared by `arcprobe extract` and `arcprobe test`.
struct ExtractOptions {
  std::string archive;
  std::string targetDir;  // extract only
  std::string spec = "*.*";
  std::vector<std::string> passwords;  // --password=PW, tried in order
  bool testOnly = false;
  bool quiet = false;  // test -q: no line per entry, as `unzip -tq`
};

// Reads "[-q] [--password=PW]... ARCHIVE [DIR] [MASK]" (-q: test only); false (after a message) on bad arguments.
bool ParseExtractArgs(const std::vector<std::string>& args, bool wantDir, ExtractOptions& opt);

// Interrupting the driver (SIGINT, SIGTERM, SIGHUP, SIGPIPE) cancels the running extraction or
// writer run, so the entry or archive being written is dropped and no temporary file stays
// behind; the run then ends and the driver exits with status 1.
void CatchStopSignals();

// Detects the archive's type, runs the matching extractor and prints each failure on stderr.
// Exit status: 0 when every entry succeeded, 1 when something failed, 2 when the type has no
// extractor (or the arguments were wrong).
int RunExtractor(const ExtractOptions& opt);
