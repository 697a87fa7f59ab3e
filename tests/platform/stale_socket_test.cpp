// A copy ended by a signal leaves its local socket in the temporary folder; the next start
// removes every such socket that nobody listens on, and leaves a live copy's socket alone.
#include "platform/desktop/single_instance.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "test_env.h"

using namespace platform;

namespace {

// Starts the helper as the running copy of `config`'s settings folder; answers its socket path.
QString StartCopy(TempEnv& env, QProcess& copy, const QString& config)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("PARCELON_CONFIG", env.Path(config));
    copy.setProcessEnvironment(e);
    copy.start(PLATFORM_TEST_HELPER, {"first", "parcelon"});
    EXPECT_TRUE(copy.waitForReadyRead(20000));
    EXPECT_EQ(copy.readAllStandardOutput().trimmed(), "primary");
    env.Set("PARCELON_CONFIG", env.Path(config));
    const QString socket = QDir(QDir::tempPath()).filePath(SingleInstance("parcelon").ServerName());
    env.Set("PARCELON_CONFIG", env.Path("config"));
    return socket;
}

TEST(StaleSockets, TheNextStartRemovesSocketsNobodyListensOn)
{
    TempEnv env;
    env.Set("TMPDIR", env.Path("tmp"));
    ASSERT_TRUE(QDir().mkpath(env.Path("tmp")));

    QProcess killed, alive;
    const QString stale = StartCopy(env, killed, "other-a");
    const QString live = StartCopy(env, alive, "other-b");
    killed.kill();  // as a signal ends a window: no clean-up runs
    ASSERT_TRUE(killed.waitForFinished(20000));
    ASSERT_TRUE(QFileInfo::exists(stale)) << "the killed copy's socket should have stayed";
    ASSERT_TRUE(QFileInfo::exists(live));
    // Not a socket, or another program's: never touched.
    WriteTestFile(QDir(QDir::tempPath()).filePath(QString("parcelon-%1-plainfile").arg(::getuid())));
    WriteTestFile(QDir(QDir::tempPath()).filePath(QString("other-%1-plainfile").arg(::getuid())));

    SingleInstance now("parcelon");
    ASSERT_TRUE(now.TryBecomePrimary());
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(live));
    EXPECT_TRUE(QFileInfo::exists(QDir(QDir::tempPath()).filePath(now.ServerName())));
    EXPECT_EQ(QDir(QDir::tempPath()).entryList(QDir::Files | QDir::System).size(), 4);

    alive.kill();
    ASSERT_TRUE(alive.waitForFinished(20000));
}

}  // namespace
