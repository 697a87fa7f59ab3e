#pragma once
// Qt keeps its per-user runtime files under $XDG_RUNTIME_DIR; where that is unset it makes
// $TMPDIR/runtime-$USER and leaves it there. Every test binary gives Qt a fresh folder of its own
// for the whole run (mkdtemp's 0700, which Qt insists on), removed at the end, the variable put
// back: as a global environment (private_runtime_dir.cpp), or, in a main that makes the
// QApplication before the tests, by hand around it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/builders/temp_folder.h"

namespace test_support {

class PrivateRuntimeDir : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    if (old) saved_ = old;
    folder_.emplace("parcelon_runtime");
    ::setenv("XDG_RUNTIME_DIR", folder_->path().c_str(), 1);
  }
  void TearDown() override {
    if (saved_) ::setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
    folder_.reset();
  }

 private:
  std::optional<std::string> saved_;
  std::optional<TempFolder> folder_;
};

}  // namespace test_support
