// No test of this binary writes into the real home's data folder.
#include "tests/builders/private_folder_variable.h"

static ::testing::Environment* const kPrivateDataHome =
    ::testing::AddGlobalTestEnvironment(new test_support::PrivateDataHome);
