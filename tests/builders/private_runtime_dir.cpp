// Linked into every test binary whose QApplication is made by a test: Qt's runtime files go to a
// folder of the run's own.
#include "tests/builders/private_folder_variable.h"

static ::testing::Environment* const kPrivateRuntimeDir =
    ::testing::AddGlobalTestEnvironment(new test_support::PrivateRuntimeDir);
