#pragma once
// Windows that list archives hand them to the desktop's recent documents under $XDG_DATA_HOME.
// A test binary whose tests do not all give their own folder registers this environment, so
// that no test writes into the real home: a fresh folder for the whole run, removed at the end,
// the variable put back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/builders/temp_folder.h"

namespace test_support {

class PrivateDataHome : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* old = std::getenv("XDG_DATA_HOME");
    if (old) saved_ = old;
    folder_.emplace("parcelon_data_home");
    ::setenv("XDG_DATA_HOME", folder_->path().c_str(), 1);
  }
  void TearDown() override {
    if (saved_) ::setenv("XDG_DATA_HOME", saved_->c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
    folder_.reset();
  }

 private:
  std::optional<std::string> saved_;
  std::optional<TempFolder> folder_;
};

}  // namespace test_support
