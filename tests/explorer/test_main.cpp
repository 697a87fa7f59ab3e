#include <gtest/gtest.h>

#include <QApplication>

#include "tests/builders/private_data_home.h"

// The platform tests need a QApplication (widgets, event loop, lock files); they run offscreen.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new test_support::PrivateDataHome);
  return RUN_ALL_TESTS();
}
