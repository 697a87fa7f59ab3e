// The viewer window offscreen: listing and the status it shows, closing, the recent archives,
// View and Print through private copies, the double click, files dropped on it, and Extract.
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>

#include <filesystem>

#include "operations/forms/extract_dialog.h"
#include "operations/forms/new_archive_dialog.h"
#include "platform/core/folder_watcher.h"
#include "platform/desktop/mru_file_list.h"
#include "platform/desktop/recent_documents.h"
#include "viewer_test_support.h"

namespace {

using Kind = platform::RecordingLauncher::Kind;

TEST_F(ViewerTest, ListingFillsTheStatusAndEnablesTheCommandsClosingClearsThem)
{
    // zip -r also stores the "docs/" folder entry, so the archive holds three entries, yet only
    // two rows are expected.
    Make("mkdir -p src/docs && seq 1 3000 > src/a.txt && echo hi > src/docs/b.txt && cd src && zip -qr ../a.zip .");
    const QString archive = QString::fromStdString(home / "a.zip");
    window->ListArchive(archive);
    EXPECT_EQ(window->Rows().rowCount(), 2);
    EXPECT_EQ(window->ShownArchive(), archive);
    for (const char* name : {"Extract", "View", "print", "Comment"})
        EXPECT_TRUE(Enabled(name)) << name;
    // Listing an archive puts it at the head of the recent-files list.
    EXPECT_EQ(window->MRUFileList2()->Items().value(0), archive);
    // ...and the desktop's recent documents.
    QFile recent(platform::RecentDocumentsFile());
    ASSERT_TRUE(recent.open(QIODevice::ReadOnly));
    const QString listed = QString::fromUtf8(recent.readAll());
    // The archive is recorded in the recent-documents file as a file URL in an href attribute,
    // together with the program name "Parcelpeek".
    EXPECT_TRUE(listed.contains("href=\"" + QUrl::fromLocalFile(archive).toString() + "\"")) << listed.toStdString();
    EXPECT_TRUE(listed.contains("name=\"Parcelpeek\""));

    window->Close1Click();
    EXPECT_EQ(window->Rows().rowCount(), 0);
    EXPECT_TRUE(window->ShownArchive().isEmpty());
    for (const char* name : {"Extract", "View", "print", "Comment"})
        EXPECT_FALSE(Enabled(name)) << name;
    // Nothing is listed, so a double click does nothing.
    window->ExtListView1DblClick();
    EXPECT_TRUE(launcher.calls.empty());
}

TEST_F(ViewerTest, ItsHelpButtonAndF1OpenParcelonsHelpFileAtTheViewersSection)
{
    Make("echo '<html></html>' > Parcelonhelp.html");
    // The help file is looked for in the folder named by PARCELON_PROGRAM_DIR, which here is the
    // temporary home where the test just wrote Parcelonhelp.html.
    qputenv("PARCELON_PROGRAM_DIR", QByteArray::fromStdString(home.path().string()));
    window->findChild<QAction*>("oxForm1Help")->trigger();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // F1 is sent to the list view itself, so the key has to reach help from a child widget, not
    // only from the window.
    QApplication::sendEvent(window->findChild<QWidget*>("ExtListView1"), &f1);
    // The variable is removed again so that tests run after this one cannot pick it up.
    qunsetenv("PARCELON_PROGRAM_DIR");
    // The Help action and the F1 key each open the help file once, and both pass the viewer's
    // section as "context-68".
    ASSERT_EQ(launcher.calls.size(), 2u);
    for (const auto& call : launcher.calls) {
        EXPECT_EQ(call.kind, Kind::Open);
        EXPECT_EQ(call.target.toStdString(), home / "Parcelonhelp.html");
        EXPECT_EQ(call.args, QStringList{"context-68"});
    }
}

TEST_F(ViewerTest, CommentIsOfferedForZipOnlyAndAnEmptyArchiveEnablesNothing)
{
    // empty.zip holds only the folder entry "sub/", so it has no file to extract, view or print.
    Make("echo one > one.txt && jlha a1q x.lzh one.txt && mkdir -p e/sub && cd e && zip -q ../empty.zip sub/");
    window->ListArchive(QString::fromStdString(home / "x.lzh"));
    EXPECT_TRUE(Enabled("Extract"));
    EXPECT_FALSE(Enabled("Comment"));
    window->ListArchive(QString::fromStdString(home / "empty.zip"));
    for (const char* name : {"Extract", "View", "print", "Comment"})
        EXPECT_FALSE(Enabled(name)) << name;
    // An archive that holds only folder entries is treated as if nothing were listed: the shown
    // archive stays empty and every command stays off.
    EXPECT_TRUE(window->ShownArchive().isEmpty());
}

TEST_F(ViewerTest, PickitListsTheRecentArchiveAfterTheShownOne)
{
    Make("echo a > f && zip -q A.zip f && zip -q B.zip f && zip -q C.zip f");
    const QString a = QString::fromStdString(home / "A.zip"), b = QString::fromStdString(home / "B.zip"),
                  c = QString::fromStdString(home / "C.zip");
    struct Case {
        QString shown;
        bool removeA;
        QString expected;
    } cases[] = {{b, false, c}, {c, false, a}, {c, true, b}, {{}, false, a}};
    for (const Case& k : cases) {
        auto* mru = window->MRUFileList2();
        mru->Clear();
        // AddItem puts each item at the head of the list, so adding C, then B, then A leaves it
        // reading A, B, C.
        for (const QString& f : {c, b, a})
            mru->AddItem(f);  // the list reads A, B, C
        if (k.removeA)
            QFile::rename(a, a + ".gone");
        if (k.shown.isEmpty())
            window->Close1Click();
        else
            window->ListArchive(k.shown);
        // Listing the shown archive has just moved it to the head of the list, so the list is
        // built again to keep the order each case expects.
        mru->Clear();
        for (const QString& f : {c, b, a})
            mru->AddItem(f);
        window->PickitClick();
        EXPECT_EQ(window->ShownArchive(), k.expected) << k.shown.toStdString();
        // A is put back so that the cases after this one find all three archives on disk.
        if (k.removeA)
            QFile::rename(a + ".gone", a);
    }
    // Nothing left on disk: the default beep.
    window->MRUFileList2()->Clear();
    window->MRUFileList2()->AddItem(QString::fromStdString(home / "gone.zip"));
    window->PickitClick();
    // When no entry in the list exists on disk, PickitClick only beeps, exactly once.
    EXPECT_EQ(ui.CallsOf(platform::ScriptedUiService::Kind::Beep).size(), 1u);
}

TEST_F(ViewerTest, ARecentArchiveThatIsGoneIsReported)
{
    window->MRUFileList2MRUItemClick(QString::fromStdString(home / "gone.zip"));
    ASSERT_EQ(Messages().size(), 1u);
    // The message names the full path of the missing archive.
    EXPECT_EQ(Messages()[0].text.toStdString(), "File " + (home / "gone.zip") + " not found");
}

// The download watcher reports the extensions Parcelon's reports: ".bh.gz" is one entry, so
// plain ".bh" and ".gz" downloads are not reported by either program.
TEST_F(ViewerTest, DownloadWatcherTakesParcelonsExtensions)
{
    const QStringList& extensions = window->Spy()->Extensions;
    for (const char* ext : {".bh.gz", ".zip", ".lzh", ".exe"})
        EXPECT_TRUE(extensions.contains(ext)) << ext;
    for (const char* ext : {".bh", ".gz"})
        EXPECT_FALSE(extensions.contains(ext)) << ext;
}

TEST_F(ViewerTest, ViewShowsTheSelectedEntryNotItsNamesakeInAnotherFolder)
{
    // Both entries have the same base name, readme.txt, but sit in different folders and hold
    // different text.
    Make("mkdir -p t/docs t/src && echo docs > t/docs/readme.txt && echo source > t/src/readme.txt && "
         "cd t && zip -q ../two.zip docs/readme.txt src/readme.txt");
    window->ListArchive(QString::fromStdString(home / "two.zip"));
    for (const char* folder : {"src/", "docs/"}) {
        launcher.calls.clear();
        const int row = RowOf(std::string(folder) + "readme.txt");
        ASSERT_GE(row, 0) << folder;
        Select(row);
        window->ViewClick();
        ASSERT_EQ(launcher.calls.size(), 1u);
        EXPECT_EQ(launcher.calls[0].kind, Kind::OpenAsText);
        const std::string copy = launcher.calls[0].target.toStdString();
        // The private copy lands in TempFolder under the base name only, so the second View writes
        // to the same path as the first; the text check proves the copy came from the entry that
        // was selected.
        EXPECT_EQ(copy, QDir(window->TempFolder).filePath("readme.txt").toStdString());
        EXPECT_EQ(ReadText(copy), std::string(folder) == "src/" ? "source\n" : "docs\n");
        struct stat st {};
        ASSERT_EQ(::stat(copy.c_str(), &st), 0);
        // Only the owner may read or write the copy, which is mode 0600.
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
    window->printClick();
    ASSERT_EQ(launcher.calls.size(), 2u);
    // printClick acts on the row that is still selected and sends its copy to the launcher as a
    // Print call.
    EXPECT_EQ(launcher.calls[1].kind, Kind::Print);
}

TEST_F(ViewerTest, AStaleCopyIsNeverShownAndNothingSelectedBeeps)
{
    // The entry is encrypted with the password "right".
    Make("echo secret > s.txt && zip -q -P right locked.zip s.txt");
    window->ListArchive(QString::fromStdString(home / "locked.zip"));
    window->ViewClick();
    // With no row selected, View only beeps.
    EXPECT_EQ(ui.CallsOf(platform::ScriptedUiService::Kind::Beep).size(), 1u);
    // An older copy of the name waits in Temp; the wrong password gives no new one.
    const QString stale = QDir(window->TempFolder).filePath("s.txt");
    {
        QFile f(stale);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old\n");
    }
    // The first password prompt is answered with a wrong password and the second is cancelled, so
    // the extraction never produces a new copy.
    ui.AnswerPassword(QString("wrong"));
    ui.AnswerPassword(std::nullopt);
    Select(0);
    window->ViewClick();
    EXPECT_TRUE(launcher.calls.empty());
    // The old copy in Temp is deleted rather than opened in place of the entry that could not be
    // extracted.
    EXPECT_FALSE(QFileInfo::exists(stale));
    const auto messages = Messages();
    ASSERT_FALSE(messages.empty());
    // The message names the entry by its shown name, that of row 0.
    EXPECT_EQ(messages.back().text.toStdString(), window->Rows().Row(0).Name + " not found");
}

TEST_F(ViewerTest, DoubleClickListsANestedArchiveAndAsksBeforeRunningAProgram)
{
    Make("echo inner > in.txt && zip -q inner.zip in.txt && printf '#!/bin/sh\\necho run\\n' > tool.sh && "
         "chmod +x tool.sh && zip -q outer.zip inner.zip tool.sh");
    window->ListArchive(QString::fromStdString(home / "outer.zip"));
    Select(RowOf("inner.zip"));
    // Double-clicking a nested archive extracts it to TempFolder and lists that copy, which holds
    // one entry.
    window->ExtListView1DblClick();
    EXPECT_EQ(window->ShownArchive(), QDir(window->TempFolder).filePath("inner.zip"));
    EXPECT_EQ(window->Rows().rowCount(), 1);

    window->ListArchive(QString::fromStdString(home / "outer.zip"));
    Select(RowOf("tool.sh"));
    // The question is answered No, so the program must not be started.
    ui.AnswerMessage(platform::mrNo);
    window->ExtListView1DblClick();
    EXPECT_TRUE(launcher.calls.empty());
    ASSERT_FALSE(Messages().empty());
    // The question asked before running the program offers Yes and No.
    EXPECT_EQ(Messages().back().buttons, platform::mbYesNo);
}

TEST_F(ViewerTest, DroppedFilesJoinTheOpenArchiveInItsOwnFormat)
{
    Make("echo one > one.txt && echo two > two.txt && echo three > three.txt && jlha a1q x.lzh one.txt");
    // Whatever the default format, the open LZH takes the files.
    window->ListArchive(QString::fromStdString(home / "x.lzh"));
    // The two dropped files join the one entry already there, which makes three rows.
    window->LMDForm1FMDragDrop({QString::fromStdString(home / "two.txt"), QString::fromStdString(home / "three.txt")});
    EXPECT_EQ(window->Rows().rowCount(), 3);
    // lhasa t tests the whole LZH archive after the files were added to it.
    EXPECT_EQ(RunShell("lhasa t '" + (home / "x.lzh") + "' >/dev/null 2>&1"), 0);
    // No ZIP is made beside the LZH, whatever the default format is.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(home / "x.zip")));
}

// A drop writes through the archive's one owner, as every job does: a file another program puts
// at the archive's name while the drop's job runs stays, and the job says so under that name.
TEST_F(ViewerTest, ADropKeepsAFileAnotherProgramPutsAtTheArchivesName)
{
    Make("echo one > one.txt && head -c 200000 /dev/urandom > big.bin && zip -q x.zip one.txt");
    const std::string archive = home / "x.zip";
    window->ListArchive(QString::fromStdString(archive));
    // The existing handler is kept so the hook can call it as well and put it back afterwards.
    const auto adding = zipper->ZipLibrary1.OnAdding;
    bool replaced = false;
    // The hook runs for each file as it is added; the flag makes it replace x.zip only once, while
    // the job is still running.
    zipper->ZipLibrary1.OnAdding = [&](const ziplib::TZipLibFileStats& r) {
        if (!replaced) {
            replaced = true;
            Make("echo theirs > theirs && mv theirs x.zip");
        }
        if (adding)
            adding(r);
    };
    window->LMDForm1FMDragDrop({QString::fromStdString(home / "big.bin")});
    // The handler is put back before the checks, so a failing check does not leave the hook in
    // place.
    zipper->ZipLibrary1.OnAdding = adding;
    EXPECT_TRUE(replaced);
    EXPECT_EQ(ReadText(archive), "theirs\n");
    EXPECT_NE(zipper->JobResult, 0);
    bool said = false;
    for (const auto& m : Messages())
        said = said || m.text.toStdString() == archive + "\rThe archive was changed by another program while the job "
                                                         "ran: it is left as it is";
    EXPECT_TRUE(said);
    // Any name in the home that starts with a dot counts as a work file left behind by the job.
    for (const auto& e : std::filesystem::directory_iterator(home.path()))
        EXPECT_NE(e.path().filename().string()[0], '.') << "a work file is left: " << e.path();
}

TEST_F(ViewerTest, DropsOnAReadOnlyFormatChangeNothingAndADroppedArchiveIsListed)
{
    Make("echo one > one.txt && echo two > two.txt && arj a x.arj one.txt && zip -q y.zip two.txt");
    const std::string before = ReadText(home / "x.arj");
    window->ListArchive(QString::fromStdString(home / "x.arj"));
    // ARJ is only read here, so dropping files on it must leave its bytes unchanged.
    window->LMDForm1FMDragDrop({QString::fromStdString(home / "two.txt"), QString::fromStdString(home / "one.txt")});
    EXPECT_EQ(ReadText(home / "x.arj"), before);
    // No archive in another format may appear beside it in its place.
    for (const char* stray : {"x.zip", "x.ZIP", "x.LZH", "x.BH"})
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(home / stray))) << stray;
    // When the single dropped file is an archive, it is listed instead of being added to the one
    // that is open.
    window->LMDForm1FMDragDrop({QString::fromStdString(home / "y.zip")});
    EXPECT_EQ(window->ShownArchive().toStdString(), home / "y.zip");
}

}  // namespace

TEST_F(ViewerTest, NewMakesAnArchiveOfTheDroppedFilesAndListsIt)
{
    Make("mkdir -p src out && echo one > src/one.txt && echo two > src/two.txt");
    const QString target = QString::fromStdString(home / "out/Made");
    ui.AnswerDialog([&](QDialog& d) {
        auto& form = dynamic_cast<TNewForm&>(d);
        EXPECT_EQ(form.windowTitle(), "New Archive file");
        // The target has no extension; the dialog adds ".ZIP", which gives out/Made.ZIP.
        form.Edit1->setText(target);
        form.LMDForm1FMDragDrop({QString::fromStdString(home / "src/one.txt"), QString::fromStdString(home / "src/two.txt")});
        // The viewer's dialog has no per-file comments: neither in the selection's popup nor on
        // its keys; the popup only enables Delete and Clear all.
        EXPECT_FALSE(form.PopupMenu1->actions().contains(form.Addcomment1));
        EXPECT_FALSE(form.Selection->actions().contains(form.Addcomment1));
        // Addcomment1 is switched off first, so if it is still off after the popup opens, the
        // popup did not switch it on.
        form.Addcomment1->setEnabled(false);
        form.PopupMenu1Popup();
        EXPECT_TRUE(form.Delete1->isEnabled());
        EXPECT_TRUE(form.Clearall1->isEnabled());
        EXPECT_FALSE(form.Addcomment1->isEnabled());
        // Createit closes the dialog, and its result becomes the scripted answer to NewClick.
        form.Createit->click();
        return form.result();
    });
    window->NewClick();
    // The archive is written, joins the recent list and is the one listed.
    const std::string made = home / "out/Made.ZIP";
    EXPECT_EQ(RunShell("unzip -tq " + Quote(made) + " >/dev/null 2>&1"), 0);
    EXPECT_EQ(window->Rows().rowCount(), 2);
    EXPECT_EQ(window->ShownArchive(), QString::fromStdString(made));
    EXPECT_EQ(window->MRUFileList2()->Items().value(0), QString::fromStdString(made));
}

// The viewer's Extract shows Parcelpeek's dialog: a target typed or chosen from the recent ones
// leaves Extract off; a folder picked in the tree on the Where page turns it on, and the entries
// go there.
TEST_F(ViewerTest, ExtractTakesTheFolderPickedOnTheWherePage)
{
    Make("mkdir -p t/docs out && echo r > t/docs/readme.txt && cd t && zip -q -r ../x.zip docs");
    window->ListArchive(QString::fromStdString(home / "x.zip"));
    const QString out = QString::fromStdString(home / "out");
    bool asked = false;
    ui.AnswerDialog([&](QDialog& d) {
        asked = true;
        auto& f = dynamic_cast<TForm6&>(d);
        f.show();
        f.IncCombo1->addItem(out);
        f.IncCombo1->setCurrentIndex(f.IncCombo1->count() - 1);
        // A target picked from the combo's list, with activated emitted as a user's pick would do,
        // leaves Extract off.
        emit f.IncCombo1->activated(f.IncCombo1->count() - 1);
        EXPECT_FALSE(f.Extract->isEnabled());
        f.IncCombo1->setEditText("");
        f.IncCombo1->lineEdit()->insert(out);
        // Typing the same target into the combo's edit field also leaves Extract off.
        EXPECT_FALSE(f.Extract->isEnabled());
        f.PageControl1->setCurrentWidget(f.Where);
        // Picking the folder in the tree on the Where page copies it into the combo and turns
        // Extract on.
        f.SetTreeFolder(out);
        EXPECT_EQ(f.IncCombo1->currentText(), out);
        EXPECT_TRUE(f.Extract->isEnabled());
        f.Extract->click();
        return f.result();
    });
    window->ExtractClick();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(Messages().empty());
    // The entry keeps its "docs/" folder under the chosen target.
    EXPECT_EQ(ReadText(home / "out/docs/readme.txt"), "r\n");
}
