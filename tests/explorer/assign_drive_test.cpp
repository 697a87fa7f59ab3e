// The assign-drive dialog over an injected mount table: a disk once at D: (remembered, no longer
// mounted) now mounted as E:, an optical disc at F:.
#include "explorer/forms/assign_drive_form.h"
#include "explorer/host/host_form.h"
#include "explorer/host/shell_integration.h"
#include "recording_explorer.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>

#include "platform/core/settings_key.h"
#include "platform/core/ini_file.h"
#include "platform/desktop/scripted_ui_service.h"
#include "platform/core/settings_store.h"
#include "platform/core/work_folders.h"
#include "test_env.h"
#include "tests/builders/own_mount_namespace.h"

using namespace platform;
using Kind = ScriptedUiService::Kind;

namespace {

// kOld is the folder the Drives key remembers for D: and no line of the mount table lists; kNew is
// where the table mounts /dev/sdb1. Moving D to E must turn stored paths under kOld into the same
// paths under kNew.
const QString kOld = "/media/user/OLD";
const QString kNew = "/media/user/NEW";

// Each test starts with a fresh TempEnv, the scripted UI service installed, a mount table file of
// its own, D: remembered at kOld and the work folders made.
class AssignDriveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mounts = env.Path("mounts");
        // The table uses the mounts-file layout (device, mount point, type, options, two numbers);
        // the dialog reads this file, passed to its constructor, instead of the system's, so no
        // real disk is needed.
        WriteTestFile(mounts, "/dev/sda1 / ext4 rw 0 0\n"
                              "/dev/sdb1 " + kNew.toUtf8() + " vfat rw 0 0\n"
                              "/dev/sr0 /media/user/CD iso9660 ro 0 0\n");
        TRegistry drives;
        EXPECT_TRUE(drives.OpenKey("\\Software\\Parcelon\\Drives", true));
        // D: is only remembered here: kOld appears in no line of the table, so it counts as no
        // longer mounted.
        drives.WriteString("D:", kOld);
        // An ASSERT in SetUp ends the test before its body runs, so every test can rely on
        // folders.pnq and folders.favorites existing.
        ASSERT_TRUE(EnsureWorkFolders(&folders));
    }
    // A failed ASSERT here returns only from this helper; the calling test goes on, with the
    // failure recorded.
    void Set(HKEY root, const QString& key, const QString& name, const QString& value)
    {
        TRegistry reg(root);
        ASSERT_TRUE(reg.OpenKey(key, true));
        reg.WriteString(name, value);
    }
    // Answers the marker "<missing>" when the key or value is absent, so a test can tell a value
    // never created from one set to an empty string.
    QString Get(HKEY root, const QString& key, const QString& name)
    {
        TRegistry reg(root);
        if (!reg.OpenKeyReadOnly(key) || !reg.ValueExists(name))
            return "<missing>";
        return reg.ReadString(name);
    }
    // The dialog with the two letters typed, OK pressed; answers whether it closed.
    bool Run(const QString& from, const QString& to)
    {
        // The dialog is neither shown nor run modally: OKClick is called directly, and result()
        // tells whether it accepted and closed or stayed open after refusing.
        TAssignDriveform dialog(nullptr, mounts);
        dialog.former->setText(from);
        dialog.New->setText(to);
        dialog.OKClick();
        return dialog.result() == QDialog::Accepted;
    }

    // Members are built in this order and destroyed in reverse: use needs ui already built, and
    // the scoped install is undone before ui goes away.
    TempEnv env;
    ScriptedUiService ui;
    ScopedUiService use{ui};
    QString mounts;
    WorkFolders folders;
};

// Only paths starting with kOld and a folder separator, or with the letter d:, may change;
// settings that were never set must not be created by the move.
TEST_F(AssignDriveTest, PathsUnderTheOldRootMoveAndOthersStay)
{
    const QString pnq = folders.pnq;
    // QFile::link makes symbolic links whose targets need not exist; the Favorites shortcuts are
    // checked afterwards by their link targets.
    ASSERT_TRUE(QFile::link(kOld + "/Backup/Docs.zip", folders.favorites + "/Docs.LNK"));
    ASSERT_TRUE(QFile::link("/home/user/other.zip", folders.favorites + "/Other.LNK"));
    {
        // The block ends this TIniFile before the dialog opens the same definition file.
        TIniFile ini(pnq + "/Docs.Pnq");
        ini.WriteString("Location", "File", kOld + "/Backup/Docs.zip");
        // Count is 4, so File0 to File3 are the listed contents and File4 lies outside them.
        ini.WriteInteger("Contents", "Count", 4);
        ini.WriteString("Contents", "File0", kOld + "/Data/a.txt");
        ini.WriteString("Contents", "File1", "/home/user/b.txt");
        ini.WriteString("Contents", "File2", "dinosaur.zip");
        ini.WriteString("Contents", "File3", kOld + "ER/c.txt");  // another folder that starts alike
        ini.WriteString("Contents", "File4", kOld + "/beyond/count.txt");
    }
    Set(HKEY_USERS, SettingsSubkey("Extract"), "Path", kOld + "/out");
    Set(HKEY_USERS, SettingsSubkey("Download"), "Path", "/srv/downloads");
    Set(HKEY_USERS, SettingsSubkey("Folder"), "Path", kOld);
    Set(HKEY_USERS, SettingsSubkey("Lastpath"), "P00", kOld + "/x");
    // A Windows-style path with the lower-case drive letter, which the move must rewrite to E:.
    Set(HKEY_USERS, SettingsSubkey("Lastpath"), "P03", "d:\\Backup\\y");
    Set(HKEY_CURRENT_USER, kRecentKey + "\\MRU Items", "F0", kOld + "/r.zip");
    Set(HKEY_CURRENT_USER, kRecentKey + "\\MRU Items", "F1", "/tmp/s.zip");

    // The old letter is typed in lower case; the dialog must accept it.
    EXPECT_TRUE(Run("d", "E"));
    EXPECT_TRUE(ui.CallsOf(Kind::Message).empty());
    EXPECT_EQ(QFile::symLinkTarget(folders.favorites + "/Docs.LNK"), kNew + "/Backup/Docs.zip");
    EXPECT_EQ(QFile::symLinkTarget(folders.favorites + "/Other.LNK"), "/home/user/other.zip");
    const TIniFile ini(pnq + "/Docs.Pnq");
    EXPECT_EQ(ini.ReadString("Location", "File", ""), kNew + "/Backup/Docs.zip");
    EXPECT_EQ(ini.ReadString("Contents", "File0", ""), kNew + "/Data/a.txt");
    EXPECT_EQ(ini.ReadString("Contents", "File1", ""), "/home/user/b.txt");
    EXPECT_EQ(ini.ReadString("Contents", "File2", ""), "dinosaur.zip");
    EXPECT_EQ(ini.ReadString("Contents", "File3", ""), kOld + "ER/c.txt");
    EXPECT_EQ(ini.ReadString("Contents", "File4", ""), kOld + "/beyond/count.txt");  // past Count
    EXPECT_EQ(Get(HKEY_USERS, SettingsSubkey("Extract"), "Path"), kNew + "/out");
    EXPECT_EQ(Get(HKEY_USERS, SettingsSubkey("Download"), "Path"), "/srv/downloads");
    EXPECT_EQ(Get(HKEY_USERS, SettingsSubkey("Folder"), "Path"), kNew);
    EXPECT_EQ(Get(HKEY_USERS, SettingsSubkey("Lastpath"), "P00"), kNew + "/x");
    // Only the letter changes, upper-cased; the backslashes stay.
    EXPECT_EQ(Get(HKEY_USERS, SettingsSubkey("Lastpath"), "P03"), "E:\\Backup\\y");
    EXPECT_EQ(Get(HKEY_USERS, SettingsSubkey("Lastpath"), "P01"), "<missing>");  // not created
    EXPECT_FALSE(TRegistry(HKEY_USERS).KeyExists(SettingsSubkey("Upload")));
    EXPECT_EQ(Get(HKEY_CURRENT_USER, kRecentKey + "\\MRU Items", "F0"), kNew + "/r.zip");
    EXPECT_EQ(Get(HKEY_CURRENT_USER, kRecentKey + "\\MRU Items", "F1"), "/tmp/s.zip");
}

// Every case refuses with one error message, leaves the dialog open and puts focus on the field at
// fault; no stored path may change.
TEST_F(AssignDriveTest, WrongLettersAreRefusedAndNothingChanges)
{
    // A path under kOld that a wrongly accepted case would rewrite, checked after the loop.
    Set(HKEY_USERS, SettingsSubkey("Extract"), "Path", kOld + "/out");
    const struct {
        const char* from;
        const char* to;
        const char* message;
        const char* focus;
    } cases[] = {
        {"", "E", "No drive", "former"},
        {"D", "", "No drive", "New"},
        {"D", "Q", "Drive does not exist", "New"},                // no such drive
        {"D", "F", "This drive is not a valid drive", "New"},     // an optical disc
        {"C", "E", "This drive is not a valid drive", "former"},  // "/" would move every path
        {"E", "E", "This drive is not a valid drive", "former"},
        {"G", "E", "Drive does not exist", "former"},             // never given out
    };
    for (const auto& c : cases) {
        // Cleared per case so exactly one message is counted for each refusal.
        ui.calls.clear();
        TAssignDriveform dialog(nullptr, mounts);
        // Shown so that focus moves take effect and focusWidget names the field the dialog chose.
        dialog.show();
        dialog.former->setText(c.from);
        dialog.New->setText(c.to);
        dialog.OKClick();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << c.from << c.to;
        ASSERT_EQ(ui.CallsOf(Kind::Message).size(), 1u) << c.from << c.to;
        EXPECT_EQ(ui.calls.back().text, c.message) << c.from << c.to;
        EXPECT_EQ(ui.calls.back().icon, MsgIcon::Error);
        EXPECT_EQ(ui.calls.back().owner, "AssignDriveform");
        EXPECT_EQ(dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString(), c.focus)
            << c.from << c.to;
    }
    EXPECT_EQ(Get(HKEY_USERS, SettingsSubkey("Extract"), "Path"), kOld + "/out");
}

// With the program running after the user declined the file types at start-up: the host form
// takes the moved folders, and nothing gets registered.
TEST_F(AssignDriveTest, TheRunningProgramTakesTheMovedFoldersAndRegistersNothing)
{
    // The association question FormCreate asks is answered with the dispmsg box unticked and
    // mrCancel returned.
    ui.AnswerDialog([](QDialog& association) {
        association.findChild<QCheckBox*>("dispmsg")->setChecked(false);
        return int(mrCancel);  // "&No"
    });
    RecordingExplorer explorer;
    TForm1 host(&explorer);
    host.FormCreate();
    ASSERT_EQ(ui.CallsOf(Kind::Dialog).size(), 1u);
    // Any of three traces counts as a registration: application/zip in the mimeapps list, the MIME
    // package file, or the program's desktop file.
    const auto registered = [] {
        QFile list(shell::MimeappsList());
        const bool handler = list.open(QIODevice::ReadOnly) && list.readAll().contains("application/zip");
        return handler || QFile::exists(shell::MimePackageFile()) ||
               QFile::exists(shell::ApplicationsFolder() + "/parcelpeek.desktop");
    };
    // The check after the move means something only if nothing was registered before it.
    ASSERT_FALSE(registered());
    Set(HKEY_USERS, SettingsSubkey("Extract"), "Path", kOld + "/out");

    EXPECT_TRUE(Run("D", "E"));
    // The running host's extract folder follows the moved setting.
    EXPECT_EQ(host.ExtractFolder, kNew + "/out");
    EXPECT_FALSE(registered()) << "the declined file types were registered";
    EXPECT_TRUE(ui.CallsOf(Kind::Message).empty());
}

// A definition that cannot be written is reported; the others are moved. The file is a
// read-only bind mount in a mount namespace of a child process's own, so root is refused too.
TEST_F(AssignDriveTest, AReadOnlyDefinitionIsReported)
{
    // Two definitions, each with a Favorites link and a .Pnq file pointing under kOld; only B's
    // file will be made read-only.
    for (const char* name : {"A", "B"}) {
        ASSERT_TRUE(QFile::link(kOld + "/" + name + ".zip", folders.favorites + "/" + name + ".LNK"));
        TIniFile(folders.pnq + "/" + name + ".Pnq").WriteString("Location", "File", kOld + "/" + name + ".zip");
    }
    const int status = test_support::RunInOwnMountNamespace([&] {
        const QByteArray locked = QFile::encodeName(folders.pnq + "/B.Pnq");
        test_support::PieceMounts mounts;
        // B.Pnq is first bound onto itself, then the bind is remounted read-only; Linux sets the
        // read-only flag of a bind mount only on a remount.
        ASSERT_EQ(mounts.Mount(locked.constData(), locked.constData(), nullptr, MS_BIND), 0);
        ASSERT_EQ(mounts.Mount(nullptr, locked.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY), 0);
        QFile probe(folders.pnq + "/B.Pnq");
        // Proves the file refuses writing before the dialog runs, so the expectations below test
        // the dialog and not a writable file.
        ASSERT_FALSE(probe.open(QIODevice::ReadWrite)) << "still writable: the refusal did not happen";

        // One failed definition does not stop the move: the dialog still closes.
        EXPECT_TRUE(Run("D", "E"));
        EXPECT_EQ(TIniFile(folders.pnq + "/A.Pnq").ReadString("Location", "File", ""), kNew + "/A.zip");
        EXPECT_EQ(TIniFile(folders.pnq + "/B.Pnq").ReadString("Location", "File", ""), kOld + "/B.zip");
        ASSERT_EQ(ui.CallsOf(Kind::Message).size(), 1u);
        EXPECT_EQ(ui.calls.back().text, "File is read-only\n" + folders.pnq + "/B.Pnq");
    });
    EXPECT_EQ(status, 0) << "the child's checks failed (above), or it had no mount namespace (2, 3)";
}

}  // namespace
