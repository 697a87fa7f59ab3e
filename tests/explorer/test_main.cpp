#include <gtest/gtest.h>

#include <QApplication>

#include "tests/builders/private_folder_variable.h"

// The platform tests need a QApplication (widgets, event loop, lock files); they run offscreen.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The application asks for its runtime folder as it starts: the run's own is there first.
  test_support::PrivateRuntimeDir runtime;
  runtime.SetUp();
  int status = 0;
  {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new test_support::PrivateDataHome);
    status = RUN_ALL_TESTS();
  }
  runtime.TearDown();
  return status;
}
