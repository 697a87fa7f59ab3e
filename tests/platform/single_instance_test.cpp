/*
 * Checks that SingleInstance lets one running copy of a named program become primary. A later copy
 * started through the test helper hands its argument over as an Activated signal and exits with 0,
 * and a primary killed without clean-up does not stop the next one from taking over.
 */
#include "platform/desktop/single_instance.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QSignalSpy>

#include "test_env.h"

using namespace platform;

namespace {

TEST(SingleInstance, ASecondCopyReachesTheFirstAndEnds) {
  TempEnv env;
  SingleInstance first("parcelon");
  ASSERT_TRUE(first.TryBecomePrimary());
  QSignalSpy spy(&first, &SingleInstance::Activated);

  QProcess second;
  second.start(PLATFORM_TEST_HELPER, {"second", "parcelon", "/tmp/a.zip"});
  ASSERT_TRUE(spy.wait(20000));
  ASSERT_TRUE(second.waitForFinished(20000));
  EXPECT_EQ(second.exitCode(), 0);
  // The first argument of the first signal is the second copy's argument, byte for byte.
  EXPECT_EQ(spy.at(0).at(0).toByteArray(), "/tmp/a.zip");

  // Another program name, or another settings folder, is another copy.
  SingleInstance viewer("parcelpeek");
  EXPECT_TRUE(viewer.TryBecomePrimary());
}

TEST(SingleInstance, ALockLeftByACrashedCopyIsTakenOver) {
  TempEnv env;
  QProcess crashed;
  crashed.start(PLATFORM_TEST_HELPER, {"first", "parcelon"});
  ASSERT_TRUE(crashed.waitForReadyRead(20000));
  ASSERT_EQ(crashed.readAllStandardOutput().trimmed(), "primary");
  {
    SingleInstance early("parcelon");
    EXPECT_FALSE(early.TryBecomePrimary());  // it is running
  }
  // Killed outright, so no clean-up runs and its lock and socket stay behind.
  crashed.kill();
  ASSERT_TRUE(crashed.waitForFinished(20000));

  SingleInstance now("parcelon");
  ASSERT_TRUE(now.TryBecomePrimary());
  QSignalSpy spy(&now, &SingleInstance::Activated);
  QProcess second;
  second.start(PLATFORM_TEST_HELPER, {"second", "parcelon", "hello"});
  ASSERT_TRUE(spy.wait(20000));  // the socket left behind was replaced by ours
  ASSERT_TRUE(second.waitForFinished(20000));
  EXPECT_EQ(second.exitCode(), 0);
}

}  // namespace
