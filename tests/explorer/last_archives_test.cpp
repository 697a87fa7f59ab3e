// The last-archives dialog over folders made by the test, and the explorer's found view.
#include "explorer/forms/last_archives_form.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <optional>

#include "explorer/window/explorer_window.h"
#include "platform/desktop/scripted_ui_service.h"
#include "test_env.h"
#include "tests/builders/own_mount_namespace.h"

using namespace platform;
using Kind = ScriptedUiService::Kind;

namespace {

void Age(const QString& path, int days)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-days), QFileDevice::FileModificationTime));
}

class LastArchivesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = env.Path("disk");
        for (const char* name : {"a.zip", "UPPER.ZIP", "x.tar", "c.lzh", "d.LHA", "notes.txt", "sub/e.arj", "sub/f.zip"})
            WriteTestFile(root + "/" + name);
        WriteTestFile(root + "/old.zip");
        Age(root + "/old.zip", 8);
        Age(root + "/sub/f.zip", 3);
        explorer = std::make_unique<TExplorer2>();
        explorer->SetTreeFolder(root);
    }
    QStringList Under(const QStringList& names) const
    {
        QStringList full;
        for (const QString& n : names)
            full << root + "/" + n;
        return full;
    }

    TempEnv env;
    ScriptedUiService ui;
    ScopedUiService use{ui};
    QString root;
    std::unique_ptr<TExplorer2> explorer;
};

TEST_F(LastArchivesTest, FindsByKindAndAgeAndShowsTheFoundView)
{
    const struct {
        std::vector<const char*> kinds;
        int since;
        QStringList found;  // in scan order: kind after kind, each kind folder by folder
    } cases[] = {
        {{"ZIp"}, 3, {"UPPER.ZIP", "a.zip", "old.zip", "sub/f.zip"}},
        {{"ZIp"}, 1, {"UPPER.ZIP", "a.zip", "sub/f.zip"}},  // last week: 8 days is too old
        {{"ZIp"}, 0, {"UPPER.ZIP", "a.zip"}},
        {{"Tar", "Lha", "Arj"}, 0, {"x.tar", "sub/e.arj", "c.lzh", "d.LHA"}},
    };
    for (const auto& c : cases) {
        TForm11 dialog(explorer.get());
        dialog.PTShellCombo1->setEditText(root);
        dialog.ZIp->setChecked(false);
        for (const char* kind : c.kinds)
            dialog.findChild<QCheckBox*>(kind)->setChecked(true);
        dialog.SetSinceIndex(c.since);
        dialog.ScanClick();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(explorer->FoundArchives(), Under(c.found));
        auto* view = explorer->findChild<QTreeView*>("ExtListView2");
        EXPECT_FALSE(view->isHidden());
        EXPECT_TRUE(explorer->findChild<QTreeView*>("PTShellList1")->isHidden());
        // A DOS name shows in proper case, any other as it is.
        const QString first = QFileInfo(c.found[0]).fileName();
        EXPECT_EQ(view->model()->index(0, 0).data().toString(), first == "UPPER.ZIP" ? "Upper.Zip" : first);
        EXPECT_EQ(view->model()->index(0, 1).data().toString(), root + "/" + c.found[0]);
        EXPECT_EQ(explorer->findChild<QLabel*>("nbr")->text(), QString::number(c.found.size()));
        EXPECT_TRUE(explorer->LastArchivesView);
        EXPECT_TRUE(explorer->findChild<QAction*>("Findfile1")->isEnabled());
        EXPECT_FALSE(explorer->findChild<QAction*>("Lastzipentries1")->isEnabled());
        explorer->BackClick();
        EXPECT_FALSE(explorer->LastArchivesView);
        EXPECT_TRUE(view->isHidden());
        EXPECT_FALSE(explorer->findChild<QTreeView*>("PTShellList1")->isHidden());
        EXPECT_TRUE(explorer->findChild<QAction*>("Lastzipentries1")->isEnabled());
    }
    EXPECT_TRUE(ui.CallsOf(Kind::Message).empty());
}

// The folder box's drop-down holds the way down to the explorer's folder, the home folder and
// the drives; choosing one of them moves the explorer's tree there.
TEST_F(LastArchivesTest, TheFolderBoxDropsDownTheFolderList)
{
    QDir().mkpath(root + "/sub");
    explorer->SetTreeFolder(root + "/sub");
    std::optional<QStringList> listed;
    ui.AnswerDialog([&](QDialog& d) {
        auto* box = d.findChild<QComboBox*>("PTShellCombo1");
        listed = QStringList();
        for (int i = 0; i < box->count(); ++i)
            *listed << box->itemText(i);
        EXPECT_EQ(box->currentText(), root + "/sub");
        box->setCurrentIndex(box->findText(root));
        return int(QDialog::Rejected);
    });
    explorer->LastZipentries1Click();
    ASSERT_TRUE(listed.has_value()) << "the dialog was not shown";
    QStringList down{"/"};
    QString path;
    for (const QString& part : (root + "/sub").split('/', Qt::SkipEmptyParts))
        down << (path += "/" + part);
    EXPECT_EQ(listed->mid(0, down.size()), down);
    EXPECT_TRUE(listed->contains(QDir::homePath()));
    EXPECT_EQ(listed->removeDuplicates(), 0);
    EXPECT_EQ(explorer->TreeFolder(), root);
}

TEST_F(LastArchivesTest, NothingFoundOrNoFolderIsSaid)
{
    TForm11 dialog(explorer.get());
    dialog.PTShellCombo1->setEditText(root);
    dialog.ZIp->setChecked(false);
    dialog.Rar->setChecked(true);
    dialog.ScanClick();
    ASSERT_EQ(ui.CallsOf(Kind::Message).size(), 1u);
    EXPECT_EQ(ui.calls.back().text, "No files found");
    EXPECT_EQ(ui.calls.back().icon, MsgIcon::Information);
    EXPECT_EQ(ui.calls.back().owner, "");
    EXPECT_FALSE(explorer->LastArchivesView);
    EXPECT_TRUE(dialog.Scan->isEnabled());

    dialog.All->setChecked(true);
    EXPECT_FALSE(dialog.PTShellCombo1->isEnabled());
    dialog.All->setChecked(false);
    EXPECT_TRUE(dialog.PTShellCombo1->isEnabled());
}

// Whether a place is chosen is the explorer tree's to say, "All drives" or not; the folder box
// only names where the search starts (an empty box starts from the tree's folder).
TEST_F(LastArchivesTest, TheExplorersTreeDecidesWhetherADriveIsSelected)
{
    TExplorer2 nowhere;  // its tree has no folder yet
    ASSERT_FALSE(QFileInfo(nowhere.TreeFolder()).isAbsolute() && QFileInfo(nowhere.TreeFolder()).isDir())
        << nowhere.TreeFolder().toStdString();
    const QString mounts = env.Path("mountinfo");  // "All drives" walks no drive of this machine
    WriteTestFile(mounts, "");
    const struct {
        TExplorer2* window;
        const char* box;
        bool allDrives;
        bool refused;
    } cases[] = {
        {&nowhere, "", false, true},  {&nowhere, "", true, true},  {&nowhere, "no such folder", true, true},
        {nullptr, "", false, false},  {nullptr, "", true, false},  {nullptr, "no such folder", true, false},
        {nullptr, "no such folder", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.window ? "no tree folder" : "tree on the disk") + ", box '" + c.box + "'" +
                     (c.allDrives ? ", all drives" : ""));
        ui.calls.clear();
        if (!c.window)
            explorer->SetTreeFolder(root);
        TForm11 dialog(c.window ? c.window : explorer.get());
        dialog.FileScan1.MountInfo = mounts;
        dialog.PTShellCombo1->setEditText(c.box);
        dialog.All->setChecked(c.allDrives);
        dialog.ScanClick();
        QStringList said;
        for (const auto& m : ui.CallsOf(Kind::Message))
            said << m.text;
        if (c.refused) {
            ASSERT_EQ(said, QStringList{"You must select a drive"});
            EXPECT_EQ(ui.calls.back().icon, MsgIcon::Error);
            EXPECT_EQ(ui.calls.back().owner, "Form11");
            EXPECT_TRUE(dialog.Scan->isEnabled());
            continue;
        }
        // All drives here are none, so nothing is found; else the search ran from the tree's
        // folder (the last day's archives there).
        if (c.allDrives) {
            EXPECT_EQ(said, QStringList{"No files found"});
            continue;
        }
        EXPECT_EQ(said, QStringList{});
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(explorer->FoundArchives(), Under({"UPPER.ZIP", "a.zip"}));
        explorer->BackClick();
    }
}

// Stop, Esc and the close box during the second of three kinds: no further kind is scanned,
// the explorer is untouched and the dialog stays open with Scan enabled.
TEST_F(LastArchivesTest, StopEscOrCloseDuringAScan)
{
    const std::vector<std::function<void(TForm11&)>> stops = {
        [](TForm11& d) { d.Stop->click(); },
        [](TForm11& d) { d.reject(); },
        [](TForm11& d) { d.close(); },
    };
    for (size_t i = 0; i < stops.size(); ++i) {
        TForm11 dialog(explorer.get());
        dialog.show();
        dialog.PTShellCombo1->setEditText(root);
        dialog.Tar->setChecked(true);
        dialog.Arj->setChecked(true);
        QStringList folders;
        int starts = 0;
        dialog.OnFolder = [&](const QString& folder) {
            folders << folder;
            if (folder == root && ++starts == 2) {  // the second kind begins
                EXPECT_FALSE(dialog.Cancel->isEnabled());
                EXPECT_TRUE(dialog.Stop->isEnabled());
                stops[i](dialog);
            }
        };
        dialog.ScanClick();
        EXPECT_EQ(starts, 2) << i;
        EXPECT_EQ(folders.count(root), 2) << i;  // the third kind never ran
        EXPECT_TRUE(dialog.isVisible()) << i;
        EXPECT_TRUE(dialog.Scan->isEnabled()) << i;
        EXPECT_TRUE(dialog.Cancel->isEnabled()) << i;
        EXPECT_FALSE(dialog.Stop->isEnabled()) << i;
        EXPECT_FALSE(explorer->LastArchivesView) << i;
        EXPECT_TRUE(explorer->FoundArchives().isEmpty()) << i;
        EXPECT_TRUE(ui.CallsOf(Kind::Message).empty()) << i;
    }
}

// "All drives" in a mount namespace of a child process's own: a disk (tmpfs) with a second disk
// mounted inside it, a bind mount of one of its folders elsewhere, and a pseudo file system.
// Each archive is found once. The walk is limited to these mounts by giving the scanner a
// mount table of just them (real device numbers, taken from this namespace).
TEST_F(LastArchivesTest, AllDrivesVisitsEachFileOnce)
{
    const int status = test_support::RunInOwnMountNamespace([&] {
        const QString base = env.Path("ns");
        const QString disk = base + "/disk", inner = base + "/disk/inner", bind = base + "/bind", fake = base + "/fakeproc";
        for (const QString& d : {disk, bind, fake})
            QDir().mkpath(d);
        test_support::PieceMounts mounts;
        ASSERT_EQ(mounts.Mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=4m"), 0);
        WriteTestFile(disk + "/one.zip");
        WriteTestFile(disk + "/shared/two.zip");
        QDir().mkpath(inner);
        ASSERT_EQ(mounts.Mount("tmpfs", QFile::encodeName(inner).constData(), "tmpfs", 0, "size=4m"), 0);
        WriteTestFile(inner + "/three.zip");
        ASSERT_EQ(mounts.Mount(QFile::encodeName(disk + "/shared").constData(), QFile::encodeName(bind).constData(),
                               nullptr, MS_BIND),
                  0);
        WriteTestFile(fake + "/pseudo.zip");

        QFile all("/proc/self/mountinfo");
        ASSERT_TRUE(all.open(QIODevice::ReadOnly));
        QByteArray mine;
        for (const QByteArray& line : all.readAll().split('\n'))
            if (line.contains(" " + QFile::encodeName(base) + "/"))
                mine += line + "\n";
        mine += "999 1 0:999 / " + QFile::encodeName(fake) + " rw - proc proc rw\n";
        const QString table = env.Path("mountinfo");
        WriteTestFile(table, mine);

        TForm11 dialog(explorer.get());
        dialog.FileScan1.MountInfo = table;
        dialog.PTShellCombo1->setEditText(root);
        dialog.All->setChecked(true);
        dialog.SetSinceIndex(3);
        dialog.ScanClick();
        QStringList found = explorer->FoundArchives();
        found.sort();
        EXPECT_EQ(found, (QStringList{disk + "/inner/three.zip", disk + "/one.zip", disk + "/shared/two.zip"}));
    });
    EXPECT_EQ(status, 0) << "the child's checks failed (above), or it had no mount namespace (2, 3)";
}

}  // namespace
