// The New archive dialog: its controls, the names it proposes and refuses, the selection, and the
// archives its jobs write, judged by the peers.
#include "operations/forms/file_comment_dialog.h"
#include "operations/forms/new_archive_dialog.h"

#include "job_test_support.h"
#include "operations/core/dropped_files.h"
#include "platform/core/raw_path.h"
#include "platform/desktop/file_system_model.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>

namespace {

namespace fs = std::filesystem;
// The registry key holding the dialog's folder history as values P00, P01 and on; the history test
// seeds it and reads it back.
const QString kLastPath = "\\.Default\\Software\\Parcelon\\Lastpath";
using Kind = platform::ScriptedUiService::Kind;

// A dialog in create mode, shown on the folder `out` of the test with the given sources as rows.
struct CreateSetup {
    // Members are built in this order: env first, so its folders and UI service exist before the
    // settings and the form, and form is destroyed first.
    DialogTestEnv env;
    JobControllers jobs;
    TNewForm form;
    std::vector<QString> created;

    // The format goes to JobControllers, which writes it as the default format into the settings
    // before the form is built.
    explicit CreateSetup(const char* format = "Zip") : jobs(format)
    {
        fs::create_directories(env.Path("out"));
        env.Write("src/one.txt", "first file\n");
        env.Write("src/two.txt", std::string(5000, 'b'));
        env.Write("src/sub/three.txt", "third\n");
        form.StartFolder = env.QPath("out");
        // Every archive the form reports is recorded; the tests expect exactly one entry, holding
        // the path really written.
        form.OnArchiveCreated = [this](const QString& archive) { created.push_back(archive); };
        form.SetMode(1);
        form.show();
    }
    // Drops two files and a folder as if dragged in, which makes three rows in the selection.
    void AddSources() { form.LMDForm1FMDragDrop({env.QPath("src/one.txt"), env.QPath("src/two.txt"), env.QPath("src/sub")}); }
};

// Only Message calls are kept, in the order they were made; beeps and other kinds are left out.
std::vector<QString> Messages(const platform::ScriptedUiService& ui)
{
    std::vector<QString> texts;
    for (const auto& call : ui.CallsOf(Kind::Message))
        texts.push_back(call.text);
    return texts;
}

TEST(NewArchiveDialog, ControlsAndTheProposedName)
{
    CreateSetup s;
    TNewForm& f = s.form;
    EXPECT_EQ(f.windowTitle(), "New Archive file");
    EXPECT_EQ(f.Createit->text(), "&New");
    // New stays disabled while the selection has no rows.
    EXPECT_FALSE(f.Createit->isEnabled());
    EXPECT_EQ(f.ZipType->count(), 3);
    EXPECT_EQ(f.ZipType->currentText(), "Zip");
    // Looked up by object name, so renaming a widget fails here even if the dialog still works.
    for (const char* name : {"Edit1", "ZipType", "PTShellTree1", "PTShellList1", "Selection", "Include", "Exclude",
                             "Modified", "Compression", "IFld", "Ifldr", "RFLD", "Hidden", "move", "pwd", "Multidisk",
                             "Erase", "Path", "SpeedButton1", "Update1", "Mode", "keep", "Cancel", "Createit",
                             "Addcomment1", "Delete1", "Clearall1", "Zoom2", "All", "Addtoselection1", "Zoom1", "Filtre",
                             "ToolbarButton973", "ToolbarButton974", "ToolbarButton975", "GOup"})
        EXPECT_TRUE(f.findChild<QObject*>(name)) << name;
    // The proposed name keeps the folder's spelling and is "Newone" without extension.
    EXPECT_EQ(f.Edit1->text(), s.env.QPath("out/Newone"));
    EXPECT_EQ(f.Path->currentText(), s.env.QPath("out"));
    EXPECT_EQ(f.Include->text(), "*.*");
    EXPECT_EQ(f.Modified->text(), "01/01/80");
    EXPECT_TRUE(f.IFld->isChecked());
    EXPECT_TRUE(f.RFLD->isChecked());
    EXPECT_TRUE(f.keep->isChecked());
    EXPECT_FALSE(f.Multidisk->isEnabled());
    EXPECT_FALSE(f.Erase->isEnabled());
    EXPECT_EQ(f.pwd->echoMode(), QLineEdit::Password);
    // Both radio groups start on the button with id 0.
    EXPECT_EQ(f.Update1Items->checkedId(), 0);
    EXPECT_EQ(f.ModeItems->checkedId(), 0);

    // Another archive of the proposed name, of any format and letter case, moves it on.
    s.env.Write("out/NEWONE.bh", "x");
    // A second dialog, without SetMode or a created-archive callback, still proposes a name;
    // NEWONE.bh makes it move on to "Newone(1)".
    TNewForm second;
    second.StartFolder = s.env.QPath("out");
    second.show();
    EXPECT_EQ(second.Edit1->text(), s.env.QPath("out/Newone(1)"));
}

TEST(NewArchiveDialog, CreatesAZipWithCommentsAndItsDefinition)
{
    CreateSetup s;
    s.AddSources();
    ASSERT_EQ(s.form.Selection->topLevelItemCount(), 3);
    EXPECT_TRUE(s.form.Createit->isEnabled());
    // A comment typed as two lines on the first file.
    s.form.Selection->setCurrentItem(s.form.Selection->topLevelItem(0));
    // The callback gets the comment dialog when it is run, checks its popup and language box,
    // types the text, and answers mrOk.
    s.env.ui.AnswerDialog([](QDialog& d) {
        // A reference dynamic_cast throws std::bad_cast if any other dialog comes up, which fails
        // the test.
        auto& comment = dynamic_cast<Tfilecommentform&>(d);
        EXPECT_TRUE(comment.windowTitle().startsWith("Add comments to "));
        // The edit's own popup: one "Paste" item on Ctrl+V, never enabled; English or French,
        // English first.
        EXPECT_EQ(comment.SRichEdit1->contextMenuPolicy(), Qt::CustomContextMenu);
        const auto items = comment.PopupMenu1->actions();
        EXPECT_EQ(items.size(), 1);
        EXPECT_EQ(comment.Paste1->text(), "Paste");
        EXPECT_EQ(comment.Paste1->shortcut(), QKeySequence("Ctrl+V"));
        EXPECT_FALSE(comment.Paste1->isEnabled());
        EXPECT_EQ(comment.MultLang->count(), 2);
        EXPECT_EQ(comment.MultLang->itemText(0), "English");
        EXPECT_EQ(comment.MultLang->itemText(1), "French");
        EXPECT_EQ(comment.MultLang->currentText(), "English");
        comment.SRichEdit1->setPlainText("two\nlines");
        return int(platform::mrOk);
    });
    s.form.Addcomment1Click();
    // Column 1 shows the comment with its line break turned into a space and a leading space:
    // "two\nlines" becomes " two lines".
    EXPECT_EQ(s.form.Selection->topLevelItem(0)->text(1), " two lines");

    // The archive exists right after the click, so the job has finished by the time click returns.
    s.form.Createit->click();
    // The proposal "Newone" had no extension; the Zip writer adds ".ZIP" in upper case.
    const std::string archive = s.env.Path("out/Newone.ZIP");
    ASSERT_TRUE(fs::exists(archive)) << "nothing written";
    EXPECT_EQ(s.form.result(), platform::mrOk);
    ASSERT_EQ(s.created.size(), 1u);
    EXPECT_EQ(s.created[0].toStdString(), archive);
    // The name box is updated to the full path of the written archive.
    EXPECT_EQ(s.form.Edit1->text().toStdString(), archive);
    EXPECT_EQ(ZipTest(archive), 0);
    const std::string names = ZipNames(archive);
    EXPECT_NE(names.find("one.txt"), std::string::npos) << names;
    EXPECT_NE(names.find("three.txt"), std::string::npos) << names;
    std::string details;
    RunTool("zipinfo -v " + test_support::Quote(archive), &details);
    // zipinfo -v prints entry comments, so finding "two lines" shows the comment reached the
    // archive.
    EXPECT_NE(details.find("two lines"), std::string::npos) << details;
    // The definition file takes the archive's base name with the extension ".Qdx", beside it.
    EXPECT_TRUE(fs::exists(s.env.Path("out/Newone.Qdx")));
}

TEST(NewArchiveDialog, LhaAndBhArchivesAreWrittenUnderTheNameTheWriterGives)
{
    // ZipType indices 1 and 2 are the Lzh and Bh formats, as the format-change test shows.
    for (const int type : {1, 2}) {
        CreateSetup s;
        s.AddSources();
        s.form.ZipType->setCurrentIndex(type);
        s.form.ZipTypeChange();
        // A typed name of another extension: the writer names the archive after its format.
        s.form.Edit1->setText(s.env.QPath("out/backup.arc"));
        // The written name keeps the typed base and takes the format's own upper-case extension,
        // so backup.arc itself is never made.
        s.form.Createit->click();
        const std::string archive = s.env.Path(type == 1 ? "out/backup.LZH" : "out/backup.BH");
        ASSERT_TRUE(fs::exists(archive)) << type;
        EXPECT_FALSE(fs::exists(s.env.Path("out/backup.arc")));
        EXPECT_EQ(s.form.result(), platform::mrOk) << "the dialog tests the name the writer used";
        ASSERT_EQ(s.created.size(), 1u);
        EXPECT_EQ(s.created[0].toStdString(), archive);
        // Each format is judged by its own peer: lhasa for Lzh, the arcprobe tool for Bh.
        EXPECT_EQ(type == 1 ? LhaTest(archive) : BhTest(archive), 0) << archive;
        EXPECT_TRUE(fs::exists(s.env.Path("out/backup.Qdx")));
    }
}

TEST(NewArchiveDialog, FormatChangeRenamesAndEnablesOptions)
{
    CreateSetup s;
    TNewForm& f = s.form;
    // The folder name holds a dot, which the renaming must leave alone.
    f.Edit1->setText(s.env.QPath("out/my.data/x.zip"));
    f.ZipType->setCurrentIndex(1);
    f.ZipTypeChange();
    // Only the file name's extension changes, never a dot in the folder.
    EXPECT_EQ(f.Edit1->text(), s.env.QPath("out/my.data/x.Lzh"));
    // For Lzh, compression level, password and move are off, while the mode group stays on.
    EXPECT_FALSE(f.Compression->isEnabled());
    EXPECT_FALSE(f.pwd->isEnabled());
    EXPECT_FALSE(f.move->isEnabled());
    EXPECT_TRUE(f.ModeGroup->isEnabled());
    f.ZipType->setCurrentIndex(2);
    f.ZipTypeChange();
    EXPECT_EQ(f.Edit1->text(), s.env.QPath("out/my.data/x.Bh"));
    // Bh turns the mode group off as well.
    EXPECT_FALSE(f.ModeGroup->isEnabled());
    // Bh archives are not encrypted either: no password is taken for them.
    EXPECT_FALSE(f.pwd->isEnabled());
    f.ZipType->setCurrentIndex(0);
    f.ZipTypeChange();
    EXPECT_EQ(f.Edit1->text(), s.env.QPath("out/my.data/x.Zip"));
    EXPECT_TRUE(f.Compression->isEnabled());
    EXPECT_TRUE(f.pwd->isEnabled());
    // A password typed for a Zip job does not stay behind when the format moves to one that
    // cannot encrypt.
    f.pwd->setText("secret");
    f.ZipType->setCurrentIndex(1);
    f.ZipTypeChange();
    EXPECT_TRUE(f.pwd->text().isEmpty());
    f.ZipType->setCurrentIndex(0);
    f.ZipTypeChange();
    EXPECT_FALSE(f.Multidisk->isEnabled());  // spanning stays off
    // A name that exists falls back to a fresh proposal.
    s.env.Write("out/taken.Zip", "x");
    f.Edit1->setText(s.env.QPath("out/taken"));
    // The name is checked with the format's extension added: "taken" plus ".Zip" matches the file
    // there, so the proposal returns.
    f.ZipTypeChange();
    EXPECT_EQ(f.Edit1->text(), s.env.QPath("out/Newone"));
}

TEST(NewArchiveDialog, RefusedNamesKeepTheDialogOpen)
{
    const struct {
        const char* name;   // relative to the test folder; "" for the folder alone
        const char* message;
    } cases[] = {
        {"out/exists.zip", "File, or another archive file, already exists"},
        {"out/sibling.zip", "File, or another archive file, already exists"},  // sibling.LZH is there
        {"missing/new.zip", "Folder does not exist"},
    };
    // A fresh setup per case, so the message list holds only this case's message.
    for (const auto& c : cases) {
        CreateSetup s;
        s.env.Write("out/exists.zip", "x");
        s.env.Write("out/sibling.LZH", "x");
        s.AddSources();
        s.form.Edit1->setText(s.env.QPath(c.name));
        s.form.Createit->click();
        // Exactly one message per refused name, and no archive reported.
        EXPECT_EQ(Messages(s.env.ui), std::vector<QString>{c.message}) << c.name;
        EXPECT_TRUE(s.created.empty());
        EXPECT_TRUE(s.form.isVisible()) << c.name;
        // at(0) throws if no message was recorded, which fails the test.
        const auto call = s.env.ui.CallsOf(Kind::Message).at(0);
        EXPECT_EQ(call.caption, "Parcelon");
        // Refusals use the program's name as caption and the error icon.
        EXPECT_EQ(call.icon, platform::MsgIcon::Error);
    }
    // An empty file name only beeps.
    CreateSetup s;
    s.AddSources();
    // A trailing slash leaves the file name empty: one beep and no message.
    s.form.Edit1->setText(s.env.QPath("out/"));
    s.form.Createit->click();
    EXPECT_EQ(s.env.ui.CallsOf(Kind::Beep).size(), 1u);
    EXPECT_TRUE(s.env.ui.CallsOf(Kind::Message).empty());
}

TEST(NewArchiveDialog, ANameEndingInADotGetsTheExtensionAfterIt)
{
    CreateSetup s;
    s.AddSources();
    s.form.Edit1->setText(s.env.QPath("out/odd."));
    s.form.Createit->click();
    // The extension is added after the final dot, not in its place: "odd." becomes "odd..ZIP".
    EXPECT_TRUE(fs::exists(s.env.Path("out/odd..ZIP")));
}

TEST(NewArchiveDialog, SelectionRowsComeOnceAndGo)
{
    CreateSetup s;
    TNewForm& f = s.form;
    f.LMDForm1FMDragDrop({s.env.QPath("src/one.txt")});
    // The second drop repeats one.txt; the rows stay two, in the order of first arrival.
    f.LMDForm1FMDragDrop({s.env.QPath("src/one.txt"), s.env.QPath("src/two.txt")});
    EXPECT_EQ(f.RowPaths(), (QStringList{s.env.QPath("src/one.txt"), s.env.QPath("src/two.txt")}));

    // Dropped on the dialog: local files only.
    QMimeData data;
    // One local folder and one http URL; only the folder becomes a row.
    data.setUrls({QUrl::fromLocalFile(s.env.QPath("src/sub")), QUrl("http://example.com/x.zip")});
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // QWidget::event is protected while QObject::event is public; the virtual call still reaches
    // the dialog's own override.
    static_cast<QObject&>(f).event(&drop);  // as delivered to the dialog, past the drag manager
    EXPECT_EQ(f.RowPaths().size(), 3);
    EXPECT_EQ(f.RowPaths().back(), s.env.QPath("src/sub"));

    // Delete with rows but none selected: the message; the last row removed disables New.
    f.Selection->clearSelection();
    // Rows exist but none is selected: the message uses the information icon, not the error one.
    f.Delete1Click();
    EXPECT_EQ(Messages(s.env.ui), std::vector<QString>{"You must select an item to delete"});
    EXPECT_EQ(s.env.ui.CallsOf(Kind::Message)[0].icon, platform::MsgIcon::Information);
    // Clearing every row disables New, and one drop enables it again.
    f.Clearall1Click();
    EXPECT_FALSE(f.Createit->isEnabled());
    f.LMDForm1FMDragDrop({s.env.QPath("src/one.txt")});
    EXPECT_TRUE(f.Createit->isEnabled());
    f.Selection->topLevelItem(0)->setSelected(true);
    // Deleting the only, selected row empties the selection and disables New.
    f.Delete1Click();
    EXPECT_EQ(f.Selection->topLevelItemCount(), 0);
    EXPECT_FALSE(f.Createit->isEnabled());

    // Comments: a row must be chosen and be a file.
    f.LMDForm1FMDragDrop({s.env.QPath("src/sub")});
    f.Selection->clearSelection();
    // With nothing current or selected the first call gives "You must select an item"; the folder
    // row selected next gives "Item must be a file". Messages pile up across the test, so the
    // delete message comes first.
    f.Selection->setCurrentItem(nullptr);
    f.Addcomment1Click();
    f.Selection->topLevelItem(0)->setSelected(true);
    f.Addcomment1Click();
    EXPECT_EQ(Messages(s.env.ui), (std::vector<QString>{"You must select an item to delete", "You must select an item",
                                                         "Item must be a file"}));
}

TEST(NewArchiveDialog, EmptyRowsAreSkipped)
{
    CreateSetup s;
    s.AddSources();
    // A row with empty text in both columns, added to the selection tree through the item's parent
    // constructor; writing skips it and the archive still tests good.
    new QTreeWidgetItem(s.form.Selection, {QString(), QString()});
    s.form.Createit->click();
    const std::string archive = s.env.Path("out/Newone.ZIP");
    ASSERT_TRUE(fs::exists(archive));
    EXPECT_EQ(ZipTest(archive), 0);
}

TEST(NewArchiveDialog, TheTargetHistoryKeepsSevenFoldersWithoutRepeats)
{
    DialogTestEnv env;
    JobControllers jobs;
    {
        platform::TRegistry reg(platform::HKEY_USERS);
        reg.OpenKey(kLastPath, true);
        // Seeds P00 to P06, then P07 and P010 beyond the seven kept names.
        for (int i = 0; i < 7; ++i)
            reg.WriteString("P0" + QString::number(i), "/old/" + QString::number(i));
        reg.WriteString("P07", "/old/7");
        reg.WriteString("P010", "/old/10");
    }
    fs::create_directories(env.Path("out"));
    {
        TNewForm form;
        form.StartFolder = env.QPath("out");
        form.show();
        // The stored history fills the Path box when the dialog opens.
        EXPECT_EQ(form.Path->findText("/old/6") >= 0, true);
        // Read back after the form's scope ends, once the form is destroyed.
        form.Edit1->setText(env.QPath("out/x.zip"));
    }
    platform::TRegistry reg(platform::HKEY_USERS);
    ASSERT_TRUE(reg.OpenKeyReadOnly(kLastPath));
    // The new folder comes first and the others shift down one: /old/6 drops off, so P06 holds
    // /old/5, and P07 and P010 are gone.
    EXPECT_EQ(reg.ReadString("P00"), env.QPath("out"));
    EXPECT_EQ(reg.ReadString("P01"), "/old/0");
    EXPECT_EQ(reg.ReadString("P06"), "/old/5");
    EXPECT_FALSE(reg.ValueExists("P07"));
    EXPECT_FALSE(reg.ValueExists("P010"));
    // The same folder again does not repeat.
    {
        TNewForm form;
        form.StartFolder = env.QPath("out");
        form.show();
        form.Edit1->setText(env.QPath("out/y.zip"));
    }
    platform::TRegistry again(platform::HKEY_USERS);
    again.OpenKeyReadOnly(kLastPath);
    // The same folder a second time stays at P00 and is not copied into P01.
    EXPECT_EQ(again.ReadString("P00"), env.QPath("out"));
    EXPECT_EQ(again.ReadString("P01"), "/old/0");
}

TEST(NewArchiveDialog, TheWherePageLeavesTheListWhereItWas)
{
    CreateSetup s;
    TNewForm& f = s.form;
    fs::create_directories(s.env.Path("elsewhere"));
    // On the What page, setting the tree folder moves the list too.
    f.SetTreeFolder(s.env.QPath("src"));
    auto* list = f.PTShellList1;
    const QModelIndex before = list->rootIndex();
    // On the Where page, a new tree folder changes only the Path box and the proposed name; the
    // list keeps its root.
    f.PageControl1->setCurrentWidget(f.Where);
    EXPECT_TRUE(f.OnWherePage);
    f.SetTreeFolder(s.env.QPath("elsewhere"));
    EXPECT_EQ(list->rootIndex(), before);
    EXPECT_EQ(f.Path->currentText(), s.env.QPath("elsewhere"));
    EXPECT_EQ(f.Edit1->text(), s.env.QPath("elsewhere/Newone"));
    f.PageControl1->setCurrentWidget(f.What);
    // Back on the What page, the tree's folder is src again.
    EXPECT_EQ(f.TreeFolder(), s.env.QPath("src"));
}

// The rows of the folders above the start folder load after the dialog opened and push it down:
// the tree keeps the folder that its box shows in view.
TEST(NewArchiveDialog, TheTreeKeepsItsFolderInViewWhileItLoads)
{
    DialogTestEnv env;
    JobControllers jobs("Zip");
    // Eighty sibling folders f100 to f179; the start folder f170 lies near the end, so rows
    // loading above it push it down.
    for (int i = 0; i < 80; ++i)
        fs::create_directories(env.Path("many/f" + std::to_string(100 + i)));
    const QString start = env.QPath("many/f170");
    TNewForm form;
    form.StartFolder = start;
    form.SetMode(1);
    form.show();
    auto* tree = qobject_cast<QFileSystemModel*>(form.PTShellTree1->model());
    ASSERT_NE(tree, nullptr);
    // Until the folder's rows and those of its neighbours are all there.
    const QModelIndex many = tree->index(env.QPath("many"));
    // Waits up to ten seconds for all 80 rows under "many", then 200 ms more for the view to
    // settle.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->rowCount(many) == 80; }, 10000));
    QTest::qWait(200);
    EXPECT_EQ(form.PTShellCombo1->currentText(), start);
    EXPECT_EQ(form.TreeFolder(), start);
    // The current row's rectangle must lie wholly inside the viewport.
    const QRect shown = form.PTShellTree1->visualRect(form.PTShellTree1->currentIndex());
    EXPECT_TRUE(form.PTShellTree1->viewport()->rect().contains(shown)) << shown.y();
}

// A file whose name is not UTF-8 shows in the file list and in the selection read as Latin-1, and
// the archive stores it under its bytes; one dropped by another program keeps them too.
TEST(NewArchiveDialog, NamesThatAreNotUtf8AreListedAndStoredByTheirBytes)
{
    CreateSetup s;
    TNewForm& f = s.form;
    s.env.Write("raw/caf\xe9.txt", "cafe\n");
    s.env.Write("drop/na\xefve.txt", "naive\n");
    // The list follows the tree once the dialog has linked them.
    auto* list = f.PTShellList1;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // SetTreeFolder is asked again on each poll until the list's root is "raw", since the
            // list follows the tree only once the dialog has linked them.
            if (platform::RowPath(list->rootIndex()) != s.env.QPath("raw"))
                f.SetTreeFolder(s.env.QPath("raw"));
            return list->model()->rowCount(list->rootIndex()) == 1;
        },
        20000))
        << list->model()->rowCount(list->rootIndex()) << " rows in " << platform::RowPath(list->rootIndex()).toStdString();
    // The byte \xe9 alone is not valid UTF-8; read as Latin-1 it shows as "café.txt".
    EXPECT_EQ(list->model()->index(0, 0, list->rootIndex()).data().toString(), QString::fromUtf8("café.txt"));
    f.ToolbarButton973->trigger();  // select all
    f.ToolbarButton975->trigger();  // add to the selection
    ASSERT_EQ(f.Selection->topLevelItemCount(), 1);
    const QModelIndex row = f.Selection->model()->index(0, 0);
    // The delegate's displayText is what is drawn, so it is checked rather than the row's raw
    // data.
    EXPECT_EQ(static_cast<QStyledItemDelegate*>(f.Selection->itemDelegateForIndex(row))
                  ->displayText(row.data(), QLocale()),
              s.env.QPath("raw/") + QString::fromUtf8("café.txt"));
    QMimeData dropped;
    // A uri-list built by hand as another program would: the folder percent-encoded with its
    // slashes kept, and the name's byte given as %EF.
    dropped.setData("text/uri-list", "file://" + QByteArray::fromStdString(s.env.Path("drop/")).toPercentEncoding("/") + "na%EFve.txt\r\n");
    // DroppedLocalFiles turns the dropped data into paths, as a real drop would.
    f.LMDForm1FMDragDrop(DroppedLocalFiles(&dropped));
    ASSERT_EQ(f.Selection->topLevelItemCount(), 2);
    f.Createit->click();
    const std::string archive = s.env.Path("out/Newone.ZIP");
    ASSERT_TRUE(fs::exists(archive)) << "nothing written";
    const std::string names = ZipNames(archive);
    // Each name is followed by "\n", so a match is a whole listed line, stored with the original
    // bytes.
    EXPECT_NE(names.find("caf\xe9.txt\n"), std::string::npos) << names;
    EXPECT_NE(names.find("na\xefve.txt\n"), std::string::npos) << names;
    EXPECT_EQ(ZipTest(archive), 0);
}

// A folder whose name is not UTF-8 is picked in the tree as any folder: the folder boxes show it
// as the tree does, the list shows its files, and the archive is made in it by its bytes.
TEST(NewArchiveDialog, AFolderNamedByBytesIsShownListedAndTakesTheArchive)
{
    CreateSetup s;
    TNewForm& f = s.form;
    s.env.Write("raw/dossier-\xe9t\xe9/in.txt", "in\n");
    // folder is the byte-faithful path that RowPath gives; shown is the display text with é; the
    // checks below expect each in its place.
    const QString folder = platform::PathFromBytes(QByteArray::fromStdString(s.env.Path("raw/dossier-\xe9t\xe9")));
    const QString shown = s.env.QPath("raw/") + QString::fromUtf8("dossier-été");
    auto* tree = f.PTShellTree1;
    auto* model = tree->model();
    f.SetTreeFolder(s.env.QPath("raw"));
    // The folder's row shows once the tree has read the folders above it and the folder itself.
    QPersistentModelIndex parent, row;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Each poll looks up "raw", asks for more rows if the model can fetch them, and scans
            // the rows for the one whose RowPath equals folder.
            parent = qobject_cast<QFileSystemModel*>(model)->index(s.env.QPath("raw"));
            if (!parent.isValid())
                return false;
            if (model->canFetchMore(parent))
                model->fetchMore(parent);
            for (int r = 0; r < model->rowCount(parent); ++r)
                if (platform::RowPath(model->index(r, 0, parent)) == folder)
                    row = model->index(r, 0, parent);
            return row.isValid();
        },
        20000));
    // Choosing the row makes TreeFolder the byte form, while the combo box shows the display form.
    tree->setCurrentIndex(row);
    EXPECT_EQ(f.TreeFolder(), folder);
    EXPECT_EQ(f.PTShellCombo1->currentText(), shown);
    auto* list = f.PTShellList1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 1; }, 20000));
    EXPECT_EQ(list->model()->index(0, 0, list->rootIndex()).data().toString(), "in.txt");
    // A listed row's path is the byte-form folder joined to the file name.
    EXPECT_EQ(platform::RowPath(list->model()->index(0, 0, list->rootIndex())), folder + "/in.txt");

    s.AddSources();
    // On the Where page, moving to the parent and back makes a change, so the Path box and the
    // proposal follow the row.
    f.PageControl1->setCurrentWidget(f.Where);
    tree->setCurrentIndex(parent);
    tree->setCurrentIndex(row);
    EXPECT_EQ(f.Path->currentText(), shown);
    // The name box shows the display form, yet the archive is written under the folder's bytes.
    EXPECT_EQ(f.Edit1->text(), shown + "/Newone");
    f.Createit->click();
    const std::string archive = s.env.Path("raw/dossier-\xe9t\xe9/Newone.ZIP");
    ASSERT_TRUE(fs::exists(archive)) << "nothing written";
    EXPECT_EQ(ZipTest(archive), 0);
}

TEST(NewArchiveDialog, AddModeAddsToTheOpenArchive)
{
    DialogTestEnv env;
    JobControllers jobs;
    env.Write("src/one.txt", "first\n");
    env.Write("src/new.txt", "added\n");
    const std::string archive = env.Path("a.zip");
    ASSERT_EQ(RunTool("cd " + test_support::Quote(env.Path("src")) + " && zip -q " + test_support::Quote(archive) +
                  " one.txt"),
              0);
    jobs.List(archive);
    TNewForm form;
    // The lister is the unzipper that has just listed the archive.
    form.Lister = &jobs.unzipper;
    form.StartFolder = env.QPath("src");
    // PresetAdd switches the form to adding: title "Add to", label "To", button "A&dd", format box
    // hidden, name box disabled.
    form.PresetAdd(QString::fromStdString(archive));
    form.show();
    EXPECT_EQ(form.windowTitle(), "Add to");
    EXPECT_EQ(form.Label1->text(), "To");
    EXPECT_EQ(form.Createit->text(), "A&dd");
    EXPECT_FALSE(form.ZipType->isVisible());
    EXPECT_FALSE(form.Edit1->isEnabled());
    form.IFld->setChecked(false);
    form.LMDForm1FMDragDrop({env.QPath("src/new.txt")});
    form.Createit->click();
    EXPECT_EQ(form.result(), platform::mrOk);
    EXPECT_EQ(ZipTest(archive), 0);
    const std::string names = ZipNames(archive);
    EXPECT_NE(names.find("new.txt"), std::string::npos) << names;
    // After adding, both the new entry and the old one are in the archive.
    EXPECT_NE(names.find("one.txt"), std::string::npos) << names;
}

TEST(NewArchiveDialog, AddIsRefusedForAFormatItCannotWrite)
{
    DialogTestEnv env;
    JobControllers jobs;
    env.Write("src/one.txt", "first\n");
    const std::string archive = env.Path("a.arj");
    ASSERT_EQ(RunTool("cd " + test_support::Quote(env.Path("src")) + " && arj a " + test_support::Quote(archive) +
                  " one.txt >/dev/null"),
              0);
    const auto before = fs::file_size(archive);
    jobs.List(archive);
    TNewForm form;
    form.Lister = &jobs.unzipper;
    form.PresetAdd(QString::fromStdString(archive));
    form.show();
    form.LMDForm1FMDragDrop({env.QPath("src/one.txt")});
    // The archive's format cannot be written, so New stays disabled even with a row.
    EXPECT_FALSE(form.Createit->isEnabled());
    // Called directly, past the disabled button: the archive's size is unchanged and the result is
    // not mrOk.
    form.CreateitClick();
    EXPECT_EQ(fs::file_size(archive), before);
    EXPECT_NE(form.result(), platform::mrOk);
}

}  // namespace
