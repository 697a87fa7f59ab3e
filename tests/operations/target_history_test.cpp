// The target folder history shared by the Extract and New archive dialogs.
#include "operations/target_history.h"

#include "platform/settings_store.h"

#include "dialog_test_env.h"

namespace {

const QString kKey = "\\.Default\\Software\\Parcelon\\Lastpath";

QStringList Stored()
{
    platform::TRegistry reg(platform::HKEY_USERS);
    reg.OpenKeyReadOnly(kKey);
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
        reg.OpenKey(kKey, true);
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

}  // namespace
