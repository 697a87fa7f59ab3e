// A settings path that names no plain file of a sane size (a device, a pipe with no writer, a
// huge file) reads as no settings at once; the first write keeps it aside as ".damaged" (the
// entry itself, so a link stays a link) and writes a fresh file.
#include "platform/core/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFileInfo>

#include "test_env.h"

using namespace platform;

namespace {

TEST(SettingsFileHostile, OnlyAPlainFileOfASaneSizeIsRead)
{
    const struct {
        const char* what;
        std::function<void(const QString&)> make;
        bool kept;  // the entry is moved aside when written over
    } cases[] = {
        {"a link to /dev/zero", [](const QString& p) { ASSERT_TRUE(QFile::link("/dev/zero", p)); }, true},
        {"a pipe nobody writes to", [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); }, true},
        {"a folder", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); }, true},
        // Valid JSON, but far larger than any settings the program writes.
        {"a 6 MB file",
         [](const QString& p) {
             QByteArray big = "{\"HKEY_USERS\": {\"values\": {\"pad\": {\"string\": \"";
             big += QByteArray(6 * 1024 * 1024, 'p') + "\"}}}}";
             WriteTestFile(p, big);
         },
         true},
        {"a link to a plain settings file", [](const QString& p) {
             WriteTestFile(p + ".real", R"({"HKEY_USERS": {"keys": {"Kept": {"values": {"V": {"string": "yes"}}}}}})");
             ASSERT_TRUE(QFile::link(p + ".real", p));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempEnv env;
        ASSERT_TRUE(QDir().mkpath(SettingsFolder()));
        const QString path = SettingsFilePath();
        c.make(path);

        TRegistry reader(HKEY_USERS);
        EXPECT_EQ(reader.KeyExists("\\Kept"), !c.kept);
        TRegistry writer(HKEY_USERS);
        ASSERT_TRUE(writer.OpenKey("\\Software\\Parcelon\\Run", true));
        writer.WriteString("Auto", "Yes");

        TRegistry again(HKEY_USERS);
        ASSERT_TRUE(again.OpenKey("\\Software\\Parcelon\\Run", false));
        EXPECT_EQ(again.ReadString("Auto"), "Yes");
        EXPECT_EQ(QFileInfo::exists(path + ".damaged") || QFileInfo(path + ".damaged").isSymLink(), c.kept);
        if (c.kept) {
            EXPECT_TRUE(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
            EXPECT_LT(QFileInfo(path).size(), 4096);
        } else {
            EXPECT_TRUE(again.KeyExists("\\Kept"));
        }
    }
}

}  // namespace
