#pragma once
// A variable naming a per-user folder pointed at a fresh folder of the test binary's own
// (mkdtemp's 0700) for the whole run, the folder removed at the end and the variable put back:
// as a global environment, or, in a main that makes the QApplication before the tests, by hand
// around it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "tests/builders/scoped_env.h"
#include "tests/builders/temp_folder.h"

namespace test_support {

class PrivateFolderVariable : public ::testing::Environment {
 public:
  PrivateFolderVariable(std::string variable, std::string stem)
      : variable_(std::move(variable)), stem_(std::move(stem)) {}
  void SetUp() override {
    folder_.emplace(stem_);
    env_.emplace();
    env_->Set(variable_, folder_->path().string());
  }
  void TearDown() override {
    env_.reset();
    folder_.reset();
  }

 private:
  std::string variable_;
  std::string stem_;
  std::optional<TempFolder> folder_;
  std::optional<ScopedEnv> env_;
};

// Qt keeps its per-user runtime files under $XDG_RUNTIME_DIR; where that is unset it makes
// $TMPDIR/runtime-$USER and leaves it there. Qt insists on 0700, which mkdtemp gives.
class PrivateRuntimeDir : public PrivateFolderVariable {
 public:
  PrivateRuntimeDir() : PrivateFolderVariable("XDG_RUNTIME_DIR", "parcelon_runtime") {}
};

// Windows that list archives hand them to the desktop's recent documents under $XDG_DATA_HOME:
// a binary whose tests do not all give their own folder keeps them out of the real home.
class PrivateDataHome : public PrivateFolderVariable {
 public:
  PrivateDataHome() : PrivateFolderVariable("XDG_DATA_HOME", "parcelon_data_home") {}
};

}  // namespace test_support
