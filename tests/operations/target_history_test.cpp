// The target folder history shared by the Extract and New archive dialogs.
#include "operations/core/target_history.h"

#include <sys/stat.h>

#include "platform/core/settings_store.h"

#include "dialog_test_env.h"

namespace {

const QString kLastPathKey = "\\.Default\\Software\\Parcelon\\Lastpath";

QStringList Stored()
{
    platform::TRegistry reg(platform::HKEY_USERS);
    reg.OpenKeyReadOnly(kLastPathKey);
    QStringList values;
    for (const QString& name : reg.GetValueNames())
        values << name + "=" + reg.ReadString(name);
    values.sort();
    return values;
}

TEST(TargetHistory, SevenFoldersTheLastTargetFirstEachOnce)
{
    DialogTestEnv env;
    {
        platform::TRegistry reg(platform::HKEY_USERS);
        reg.OpenKey(kLastPathKey, true);
        for (int i = 0; i < 7; ++i)
            reg.WriteString("P0" + QString::number(i), "/f" + QString::number(i));
        reg.WriteString("P07", "/f7");     // left by older versions
        reg.WriteString("P010", "/f10");
    }
    EXPECT_EQ(ReadTargetHistory(), (QStringList{"/f0", "/f1", "/f2", "/f3", "/f4", "/f5", "/f6"}));

    PutTargetFirst("/new");
    EXPECT_EQ(Stored(), (QStringList{"P00=/new", "P01=/f0", "P02=/f1", "P03=/f2", "P04=/f3", "P05=/f4", "P06=/f5"}));
    // A folder further down moves up; it is never there twice.
    PutTargetFirst("/f3");
    EXPECT_EQ(ReadTargetHistory(), (QStringList{"/f3", "/new", "/f0", "/f1", "/f2", "/f4", "/f5"}));
    PutTargetFirst("/f3");
    EXPECT_EQ(ReadTargetHistory(), (QStringList{"/f3", "/new", "/f0", "/f1", "/f2", "/f4", "/f5"}));
}

TEST(TargetHistory, AFreshHistoryKeepsItsEmptyPlaces)
{
    DialogTestEnv env;
    EXPECT_TRUE(ReadTargetHistory().isEmpty());
    PutTargetFirst("/only");
    PutTargetFirst("");
    EXPECT_EQ(Stored(), (QStringList{"P00=/only", "P01=", "P02=", "P03=", "P04=", "P05=", "P06="}));
    EXPECT_EQ(ReadTargetHistory(), QStringList{"/only"});
}

TEST(TargetHistory, SeveralFoldersAtOnceAsIfPutFirstOneByOne)
{
    // The Extract dialog leaves its whole list at once: the same order as putting each folder
    // first from the last to the first, empties passed over, each folder once.
    const QStringList before{"/h0", "/h1", "/h2", "/h3"};
    const QStringList recent{"/r", "", "/h2", "/x", "/r", "/y"};
    QStringList oneByOne, atOnce;
    {
        DialogTestEnv env;
        for (auto it = before.rbegin(); it != before.rend(); ++it)
            PutTargetFirst(*it);
        for (auto it = recent.rbegin(); it != recent.rend(); ++it)
            PutTargetFirst(*it);
        oneByOne = ReadTargetHistory();
    }
    {
        DialogTestEnv env;
        PutTargetsFirst(before);
        PutTargetsFirst(recent);
        atOnce = ReadTargetHistory();
    }
    EXPECT_EQ(oneByOne, (QStringList{"/r", "/h2", "/x", "/y", "/h0", "/h1", "/h3"}));
    EXPECT_EQ(atOnce, oneByOne);
}

TEST(TargetHistory, AnUnchangedHistoryLeavesTheSettingsFileAlone)
{
    // Every save of the settings file is a locked, atomic rewrite; closing the dialog on the
    // same targets must not pay for seven of them.
    DialogTestEnv env;
    PutTargetsFirst({"/a", "/b"});
    const std::string file = platform::SettingsFilePath().toStdString();
    struct stat first {};
    ASSERT_EQ(::stat(file.c_str(), &first), 0);
    PutTargetsFirst({"/a", "/b"});
    PutTargetFirst("/a");
    struct stat second {};
    ASSERT_EQ(::stat(file.c_str(), &second), 0);
    EXPECT_EQ(first.st_ino, second.st_ino) << "the file was saved again";
    EXPECT_EQ(first.st_mtim.tv_nsec, second.st_mtim.tv_nsec);
    PutTargetFirst("/b");
    EXPECT_EQ(ReadTargetHistory(), (QStringList{"/b", "/a"}));
}

}  // namespace
