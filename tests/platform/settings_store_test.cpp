/*
 * Exercises the settings store through TRegistry, a registry-like view with roots, keys and typed
 * values kept in one settings file under the test's private folder. The tests cover how missing or
 * mistyped values read, how key and value existence differ, and how names match without case. They
 * also check that binary data survives, and how the file behaves when other processes write to it
 * at once, leave a lock behind, or damage it. PLATFORM_TEST_HELPER, started with "hammer" or
 * "holdlock", plays the other program.
 */
#include "platform/core/settings_store.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <csignal>

#include "test_env.h"

using namespace platform;

namespace {

// Used under HKEY_USERS here; the same text under HKEY_CURRENT_USER names a separate key.
const QString kParcelonKey = "\\.Default\\Software\\Parcelon";

TEST(SettingsStore, MissingAndMistypedValuesReadAsTheRegistryDoes) {
  TempEnv env;
  TRegistry reg(HKEY_USERS);
  ASSERT_TRUE(reg.OpenKey(kParcelonKey + "\\Time\\EveryWeek", true));
  EXPECT_EQ(reg.ReadString("Nothing"), "");  // a missing string is the empty text
  // A missing integer or Boolean throws, unlike a missing string.
  EXPECT_THROW(reg.ReadInteger("Day"), ERegistryException);
  EXPECT_THROW(reg.ReadBool("Day"), ERegistryException);

  reg.WriteString("Text", "5");
  reg.WriteInteger("Day", 5);
  reg.WriteBool("Flag", true);
  // Reads check the stored type: text does not read as an integer, nor an integer as text.
  EXPECT_THROW(reg.ReadInteger("Text"), ERegistryException);
  EXPECT_THROW(reg.ReadString("Day"), ERegistryException);
  EXPECT_EQ(reg.ReadInteger("Flag"), 1);  // Booleans are integers 0 and 1
  EXPECT_EQ(reg.GetDataType("Flag"), TRegDataType::rdInteger);
  // Any nonzero integer reads as true.
  reg.WriteInteger("Flag", 7);
  EXPECT_TRUE(reg.ReadBool("Flag"));
  reg.WriteBool("Flag", false);
  EXPECT_FALSE(reg.ReadBool("Flag"));
}

TEST(SettingsStore, KeyExistenceIsApartFromValueExistence) {
  TempEnv env;
  TRegistry reg(HKEY_USERS);
  EXPECT_FALSE(reg.KeyExists(kParcelonKey + "\\Run"));
  EXPECT_FALSE(reg.OpenKey(kParcelonKey + "\\Run", false));  // opening without creating creates nothing
  EXPECT_FALSE(reg.KeyExists(kParcelonKey + "\\Run"));
  ASSERT_TRUE(reg.OpenKey(kParcelonKey + "\\Run", true));
  EXPECT_TRUE(reg.KeyExists(kParcelonKey + "\\Run"));
  EXPECT_FALSE(reg.ValueExists("Auto"));
  EXPECT_TRUE(reg.GetValueNames().isEmpty());

  // The same path under another root is another key.
  TRegistry user(HKEY_CURRENT_USER);
  EXPECT_FALSE(user.KeyExists(kParcelonKey + "\\Run"));
  // OpenKeyReadOnly succeeds on an existing key, but any write through it throws.
  ASSERT_TRUE(reg.OpenKeyReadOnly(kParcelonKey + "\\Run"));
  EXPECT_THROW(reg.WriteString("Auto", "Yes"), ERegistryException);
}

TEST(SettingsStore, NamesMatchWithoutCaseAndKeepTheirFirstSpelling) {
  TempEnv env;
  TRegistry reg(HKEY_CLASSES_ROOT);
  ASSERT_TRUE(reg.OpenKey("*\\Shell\\archive\\command", true));
  reg.WriteString("", "viewer %1");
  reg.CloseKey();
  ASSERT_TRUE(reg.OpenKey("*\\SHELL", false));
  // The subkey keeps the spelling it was created with, lower-case "archive", even though it is
  // reached through "SHELL".
  EXPECT_EQ(reg.GetKeyNames(), QStringList{"archive"});
  EXPECT_EQ(reg.ReadString("nothing"), "");
  ASSERT_TRUE(reg.OpenKey("Archive\\Command", false));  // relative to the open key
  EXPECT_EQ(reg.ReadString(""), "viewer %1");
  reg.WriteString("Value", "a");
  // "VALUE" matches the existing "Value": the data is replaced and the first spelling kept, so
  // only two names remain.
  reg.WriteString("VALUE", "b");
  EXPECT_EQ(reg.GetValueNames(), (QStringList{"", "Value"}));  // the default value and one more
  EXPECT_EQ(reg.ReadString("value"), "b");

  reg.CloseKey();
  // DeleteKey matches names without case and answers false once the key is already gone.
  EXPECT_TRUE(reg.DeleteKey("*\\Shell\\Archive"));  // with its subkeys
  EXPECT_FALSE(reg.KeyExists("*\\Shell\\archive\\command"));
  EXPECT_TRUE(reg.KeyExists("*\\Shell"));
  EXPECT_FALSE(reg.DeleteKey("*\\Shell\\Archive"));
}

TEST(SettingsStore, EveryProgramSeesTheOthersWritesAndBinaryDataSurvives) {
  TempEnv env;
  {
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey("\\.Default\\Software\\Parcelon\\Tb", true));
    QByteArray state;
    // All 256 byte values, zero included, so any escaping of binary data in the file is exercised.
    for (int i = 0; i < 256; ++i) state.append(char(i));
    reg.WriteBinaryData("State", state);
    EXPECT_EQ(reg.ReadBinaryData("State"), state);
    EXPECT_THROW(reg.ReadString("State"), ERegistryException);
  }
  // Another program writes to the same file: the next read sees it.
  QProcess other;
  // The helper gets a key, a name prefix and a count. The checks here and in the race test expect
  // it to write prefix+i = i for each i below the count, so "V" with 3 leaves V2 = 2.
  other.start(PLATFORM_TEST_HELPER, {"hammer", "\\Software\\Parcelon\\Other", "V", "3"});
  ASSERT_TRUE(other.waitForFinished(30000));
  ASSERT_EQ(other.exitCode(), 0);
  // A TRegistry with no root finds the Tb key written above under HKEY_CURRENT_USER, so that is
  // its default root.
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Parcelon\\Other", false));
  EXPECT_EQ(reg.ReadInteger("V2"), 2);
  ASSERT_TRUE(reg.OpenKey("\\.Default\\Software\\Parcelon\\Tb", false));
  EXPECT_EQ(reg.ReadBinaryData("State").size(), 256);

  // The file is private to the user.
  EXPECT_EQ(QFile::permissions(SettingsFilePath()) & 0x0077, 0);
}

// Three writers fill one key with 100 values each under distinct prefixes. Finding all 300 names
// at the end shows no writer replaced the file with a copy missing another's values.
TEST(SettingsStore, TwoProgramsWritingAtOnceLoseNothing) {
  TempEnv env;
  constexpr int kCount = 100;
  QProcess a, b;
  a.start(PLATFORM_TEST_HELPER, {"hammer", "\\Software\\Parcelon\\Race", "A", QString::number(kCount)});
  b.start(PLATFORM_TEST_HELPER, {"hammer", "\\Software\\Parcelon\\Race", "B", QString::number(kCount)});
  {
    // This process writes too, between the other two.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Parcelon\\Race", true));
    for (int i = 0; i < kCount; ++i) reg.WriteInteger("C" + QString::number(i), i);
  }
  ASSERT_TRUE(a.waitForFinished(120000));
  ASSERT_TRUE(b.waitForFinished(120000));
  EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
  EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();

  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Parcelon\\Race", false));
  EXPECT_EQ(reg.GetValueNames().size(), 3 * kCount);
  for (const char* prefix : {"A", "B", "C"})
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(reg.ReadInteger(prefix + QString::number(i)), i);
}

TEST(SettingsStore, ALockLeftByAKilledProgramIsBroken) {
  TempEnv env;
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Parcelon", true));  // makes the folder
  }
  QProcess holder;
  holder.start(PLATFORM_TEST_HELPER, {"holdlock"});
  // The helper prints "locked" once it holds the lock file.
  ASSERT_TRUE(holder.waitForReadyRead(20000));
  ASSERT_EQ(holder.readAllStandardOutput().trimmed(), "locked");
  ASSERT_TRUE(QFile::exists(SettingsFilePath() + ".lock"));
  holder.kill();  // SIGKILL: the lock file stays behind
  ASSERT_TRUE(holder.waitForFinished(20000));
  ASSERT_TRUE(QFile::exists(SettingsFilePath() + ".lock"));

  TRegistry reg;
  // The write only succeeds if the leftover lock of the dead process is broken instead of waited
  // on.
  ASSERT_TRUE(reg.OpenKey("\\Software\\Parcelon", true));
  EXPECT_NO_THROW(reg.WriteString("After", "kill"));
  EXPECT_EQ(reg.ReadString("After"), "kill");
}

TEST(SettingsStore, ADamagedFileReadsAsEmptyAndIsKeptAsideOnWrite) {
  TempEnv env;
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Parcelon", true));
  }
  QFile f(SettingsFilePath());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("{ not json");
  f.close();
  TRegistry reg;
  // Unparsable content reads as no settings at all, so the key that was created before is gone.
  EXPECT_FALSE(reg.KeyExists("\\Software\\Parcelon"));
  ASSERT_TRUE(reg.OpenKey("\\Software\\Parcelon", true));
  reg.WriteString("A", "b");
  TRegistry again;
  ASSERT_TRUE(again.OpenKey("\\Software\\Parcelon", false));
  EXPECT_EQ(again.ReadString("A"), "b");
  // The damaged bytes are moved aside under ".damaged" instead of being lost when the fresh file
  // is written.
  QFile kept(SettingsFilePath() + ".damaged");
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "{ not json");
}

// Stored texts are single lines: a path with a line break is refused like a failed write, and
// the value kept before stays.
TEST(SettingsStore, LineBreaksInTextsAreRefused) {
  TempEnv env;
  TRegistry reg(HKEY_USERS);
  ASSERT_TRUE(reg.OpenKey("\\.Default\\Software\\Parcelon\\Extract", true));
  reg.WriteString("Path", "/data/out");
  EXPECT_THROW(reg.WriteString("Path", "/data/x\nMove=1"), ERegistryException);
  EXPECT_THROW(reg.WriteString("Path", "/data/x\r"), ERegistryException);
  EXPECT_EQ(reg.ReadString("Path"), "/data/out");
  // A refused write of a new name creates nothing either.
  EXPECT_FALSE(reg.ValueExists("New"));
  EXPECT_THROW(reg.WriteString("New", "a\nb"), ERegistryException);
  EXPECT_FALSE(reg.ValueExists("New"));
}

}  // namespace
