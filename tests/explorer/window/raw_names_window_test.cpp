// Names that are not UTF-8 beyond the folder list: an archive named "arch\xe9.zip", a file
// "caf\xe9.txt" and a folder "dossier-\xe9t\xe9" (what an unzip of a Latin-1 ZIP leaves) are
// listed, written, extracted into, encoded, trashed, opened and renamed by their bytes, checked
// on disk with the peer tools.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "explorer/window/explorer_window.h"
#include "operations/core/archive_contents_model.h"
#include "operations/core/unzipper.h"
#include "operations/forms/ellipsis_panel.h"
#include "operations/forms/extract_dialog.h"
#include "operations/forms/radio_group.h"
#include "platform/core/raw_path.h"
#include "platform/core/settings_store.h"
#include "platform/core/work_folders.h"
#include "platform/desktop/file_system_model.h"
#include "platform/desktop/launcher.h"
#include "platform/desktop/scripted_ui_service.h"
#include "tests/builders/file_bytes.h"
#include "tests/builders/shell.h"
#include "tests/builders/temp_folder.h"
#include "tests/explorer/window/window_test_app.h"

namespace {

namespace fs = std::filesystem;
using Kind = platform::ScriptedUiService::Kind;
using window_test::App;

class RawNamesWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        folder.emplace("parcelon-raw-window");
        root = folder->path();
        for (const char* name : {"PARCELON_HOME", "PARCELON_CONFIG", "HOME", "XDG_DATA_HOME"}) {
            const char* old = ::getenv(name);
            saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        fs::create_directories(root / "home/windows");
        fs::create_directories(root / "config");
        fs::create_directories(root / "work");
        ::setenv("PARCELON_HOME", (root / "home/windows").c_str(), 1);
        ::setenv("PARCELON_CONFIG", (root / "config").c_str(), 1);
        ::setenv("HOME", (root / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "home/.local/share").c_str(), 1);
        platform::EnsureWorkFolders();
        installedUi.emplace(ui);
        installedLauncher.emplace(launcher);
        window = std::make_unique<TExplorer2>();
        window->TempFolder = platform::WorkFolderPaths().temp;
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        installedLauncher.reset();
        installedUi.reset();
        for (const auto& [name, old] : saved) {
            if (old)
                ::setenv(name.c_str(), old->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        folder.reset();
    }
    std::string W(const std::string& rel) const { return (root / "work" / rel).string(); }
    QString Q(const std::string& rel) const { return platform::PathFromStdString(W(rel)); }
    void Write(const std::string& rel, const std::string& text) const
    {
        fs::create_directories(fs::path(W(rel)).parent_path());
        std::ofstream(W(rel)) << text;
    }
    int Sh(const std::string& cmd) const
    {
        return test_support::RunShell("cd " + test_support::Quote(W("")) + " && { " + cmd + "; } >/dev/null 2>&1");
    }
    std::string Out(const std::string& cmd) const { return test_support::ShellOutput("cd " + test_support::Quote(W("")) + " && " + cmd); }
    // "arch\xe9.zip" made by zip from one.txt.
    QString MakeRawArchive()
    {
        Write("src/one.txt", "one\n");
        EXPECT_EQ(Sh("cd src && zip -q \"../arch$(printf '\\351').zip\" one.txt"), 0);
        EXPECT_TRUE(fs::exists(W("arch\xe9.zip")));
        return Q("arch\xe9.zip");
    }
    QString Shown() const { return window->findChild<TEllipsisPanel*>("Filename")->GetCaption(); }
    QString FilesPanel() const { return window->findChild<QLabel*>("files")->text(); }
    QTreeView* View(const char* name) const { return window->findChild<QTreeView*>(name); }
    // The row of a folder view's model whose path is `path`, once the model shows it under the
    // parent it gives (looked up afresh: the model may move its rows while it reads).
    QModelIndex RowOf(QAbstractItemModel* model, const std::function<QModelIndex()>& parentNow, const QString& path) const
    {
        QPersistentModelIndex found;
        // A row that never shows is the caller's failure: it checks the index it gets.
        (void)QTest::qWaitFor(
            [&] {
                const QModelIndex parent = parentNow();
                if (model->canFetchMore(parent))
                    model->fetchMore(parent);
                for (int r = 0; r < model->rowCount(parent); ++r)
                    if (platform::RowPath(model->index(r, 0, parent)) == path)
                        found = model->index(r, 0, parent);
                return found.isValid();
            },
            20000);
        return found;
    }
    std::vector<platform::ScriptedUiService::Call> Messages() const { return ui.CallsOf(Kind::Message); }

    std::optional<test_support::TempFolder> folder;
    fs::path root;
    std::map<std::string, std::optional<std::string>> saved;
    platform::ScriptedUiService ui;
    platform::RecordingLauncher launcher;
    std::optional<platform::ScopedUiService> installedUi;
    std::optional<platform::ScopedLauncher> installedLauncher;
    std::unique_ptr<TExplorer2> window;
};

// Listed, a dropped file added and the archive listed again (not closed), filtered with the
// status bar's count following, and opened again from the recent list.
TEST_F(RawNamesWindow, AnArchiveNamedByBytesIsRelistedFilteredAndReopenedFromTheRecentList)
{
    const QString archive = MakeRawArchive();
    window->OpenFolderListItem(archive);
    ASSERT_EQ(window->Unzipper().ArchiveName, W("arch\xe9.zip"));
    EXPECT_EQ(Shown(), archive);
    EXPECT_EQ(window->Rows().rowCount(), 1);

    Write("drop/two.txt", "two\n");
    window->LMDForm1FMDragDrop({Q("drop/two.txt")});
    EXPECT_EQ(Shown(), archive) << "listed again, not closed";
    EXPECT_EQ(window->Rows().rowCount(), 2);
    // Stored with its folders, as a file dropped by another program is.
    EXPECT_EQ(Out("unzip -Z1 \"arch$(printf '\\351').zip\" | sort"), "one.txt\n" + W("drop/two.txt").substr(1) + "\n");
    EXPECT_TRUE(fs::exists(W("drop/two.txt")));

    ui.AnswerDialog([](QDialog& d) {
        d.findChild<QLineEdit*>("Edit1")->setText("one*");
        return int(QDialog::Accepted);
    });
    window->findChild<QAction*>("Filteron")->trigger();
    EXPECT_EQ(Shown(), archive);
    EXPECT_EQ(window->Rows().rowCount(), 1);
    EXPECT_EQ(FilesPanel(), "1");
    window->Unfilter2Click();
    EXPECT_EQ(window->Rows().rowCount(), 2);
    EXPECT_EQ(FilesPanel(), "2");

    window->Close1Click();
    ASSERT_TRUE(Shown().isEmpty());
    ui.calls.clear();
    window->MRUFileList1MRUItemClick(archive);
    EXPECT_TRUE(Messages().empty()) << Messages()[0].text.toStdString();
    EXPECT_EQ(Shown(), archive);
    EXPECT_EQ(window->Rows().rowCount(), 2);
}

// Extraction that keeps the definition writes the ".Qdx" beside the archive under the archive's
// bytes, naming it inside; "Delete file after extraction" puts the archive itself in the trash.
TEST_F(RawNamesWindow, KeepTheDefinitionAndDeleteAfterExtractionActOnTheArchiveByItsBytes)
{
    const QString archive = MakeRawArchive();
    window->OpenFolderListItem(archive);
    ASSERT_EQ(window->Rows().rowCount(), 1);
    window->findChild<QTreeView*>("ExtListView1")->selectAll();
    fs::create_directories(W("out"));
    ui.AnswerDialog([&](QDialog& d) {
        auto& f = dynamic_cast<TForm6&>(d);
        EXPECT_TRUE(f.Keep->isEnabled());
        f.Files->SetItemIndex(0);
        f.IncCombo1->setEditText(Q("out"));
        f.Keep->setChecked(true);
        f.Delete->setChecked(true);
        f.ExtractClick();
        return f.result();
    });
    window->findChild<QAction*>("Extract1")->trigger();
    EXPECT_EQ(test_support::ReadText(W("out/one.txt")), "one\n");
    ASSERT_TRUE(fs::exists(W("arch\xe9.Qdx"))) << Out("ls");
    const std::string definition = test_support::ReadText(W("arch\xe9.Qdx"));
    EXPECT_NE(definition.find("File=" + W("arch\xe9.zip")), std::string::npos) << definition;
    EXPECT_FALSE(fs::exists(W("arch\xe9.zip"))) << "the archive stayed";
    const fs::path trashed = root / "home/.local/share/Trash/files/arch\xe9.zip";
    EXPECT_EQ(Out("unzip -Z1 " + test_support::Quote(trashed.string())), "one.txt\n");
    EXPECT_TRUE(Shown().isEmpty()) << "closed once it went";
}

// Encode and Decode on the row of "caf\xe9.txt" act on that file, never on "caf?.txt" beside it.
TEST_F(RawNamesWindow, EncodeAndDecodeActOnTheRowsOwnFile)
{
    Write("enc/caf\xe9.txt", "cafe\n");
    Write("enc/caf?.txt", "other\n");
    window->SetTreeFolder(Q("enc"));
    auto* list = View("PTShellList1");
    const QModelIndex row = RowOf(list->model(), [&] { return list->rootIndex(); }, Q("enc/caf\xe9.txt"));
    ASSERT_TRUE(row.isValid());
    list->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    window->EncodeClick();
    EXPECT_TRUE(Messages().empty()) << Messages()[0].text.toStdString();
    ASSERT_TRUE(fs::exists(W("enc/caf\xe9" "0.UUE"))) << Out("ls enc | od -c");
    EXPECT_FALSE(fs::exists(W("enc/caf?0.UUE")));
    EXPECT_EQ(Out("head -1 enc/caf*0.UUE | tr -d '\\r' | cut -d' ' -f1,3"), "begin caf\xe9.txt\n");
    EXPECT_EQ(Sh("cd enc && uudecode -o decoded caf*0.UUE && cmp decoded \"caf$(printf '\\351').txt\""), 0);

    // Decode writes the file under the name the "begin" line gives, by its bytes.
    fs::remove(W("enc/caf\xe9.txt"));
    window->WMRefreshFiles();
    const QModelIndex encoded = RowOf(list->model(), [&] { return list->rootIndex(); }, Q("enc/caf\xe9" "0.UUE"));
    ASSERT_TRUE(encoded.isValid());
    list->selectionModel()->setCurrentIndex(encoded, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    window->DecodeClick();
    EXPECT_TRUE(Messages().empty()) << Messages()[0].text.toStdString();
    EXPECT_EQ(test_support::ReadText(W("enc/caf\xe9.txt")), "cafe\n");
    EXPECT_EQ(test_support::ReadText(W("enc/caf?.txt")), "other\n");
}

// Rows dropped on a tree folder named by bytes go into that folder; a dropped archive named by
// bytes is listed, not packed.
TEST_F(RawNamesWindow, DropsOnAFolderAndOfAnArchiveNamedByBytes)
{
    const QString archive = MakeRawArchive();
    fs::create_directories(W("t/dossier-\xe9t\xe9"));
    window->SetTreeFolder(Q("t"));
    window->LMDForm1FMDragDrop({archive});
    EXPECT_EQ(Shown(), archive) << "listed";
    EXPECT_FALSE(fs::exists(W("t/Temporary Zip File.ZIP")));
    ASSERT_EQ(window->Rows().rowCount(), 1);
    View("ExtListView1")->selectAll();

    auto* tree = View("PTShellTree1");
    auto* model = tree->model();
    auto parent = [&] { return qobject_cast<QFileSystemModel*>(model)->index(Q("t")); };
    const QModelIndex node = RowOf(model, parent, Q("t/dossier-\xe9t\xe9"));
    ASSERT_TRUE(node.isValid());
    tree->scrollTo(node);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->indexAt(tree->visualRect(node).center()) == node; }, 10000));
    ui.AnswerMessage(platform::mrYes);
    window->PTShellTree1DragDrop("TExtListView", tree->visualRect(node).center());
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text, "Do you want to extract selected files from " + platform::ShownPathText(archive) +
                                      " into " + platform::ShownPathText(Q("t/dossier-\xe9t\xe9")) + "\r" +
                                      "(Path folder will be used)");
    EXPECT_EQ(test_support::ReadText(W("t/dossier-\xe9t\xe9/one.txt")), "one\n");
}

// A folder named by bytes opens in the folder list with its files (by their bytes too), the
// folder box shows it as the list does, Up leaves it, and it is renamed in place.
TEST_F(RawNamesWindow, AFolderNamedByBytesOpensAndIsRenamedInPlace)
{
    const std::string dossier = "l/dossier-\xe9t\xe9";
    Write(dossier + "/in.txt", "in\n");
    Write(dossier + "/r\xe9sum\xe9.txt", "cv\n");
    Write(dossier + "/inner.zip", "");
    ASSERT_EQ(Sh("cd \"l/dossier-$(printf '\\351t\\351')\" && rm inner.zip && zip -q inner.zip in.txt"), 0);
    window->SetTreeFolder(Q("l"));
    auto* list = View("PTShellList1");
    const QModelIndex folderRow = RowOf(list->model(), [&] { return list->rootIndex(); }, Q(dossier));
    ASSERT_TRUE(folderRow.isValid());
    EXPECT_EQ(folderRow.data().toString(), QString::fromUtf8("dossier-été"));

    // Opened with a double click, as any folder.
    emit list->doubleClicked(folderRow);
    EXPECT_TRUE(ui.CallsOf(Kind::Beep).empty());
    EXPECT_EQ(window->TreeFolder(), Q(dossier));
    EXPECT_EQ(window->findChild<QComboBox*>("PTShellCombo1")->currentText(),
              QString::fromStdString(W("l/dossier-été")));
    std::map<QString, QString> rows;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            rows.clear();
            for (int r = 0; r < list->model()->rowCount(list->rootIndex()); ++r) {
                const QModelIndex i = list->model()->index(r, 0, list->rootIndex());
                rows[i.data().toString()] = platform::RowPath(i);
            }
            return rows.size() == 3;
        },
        20000));
    const std::map<QString, QString> expected = {{"in.txt", Q(dossier + "/in.txt")},
                                                 {"inner.zip", Q(dossier + "/inner.zip")},
                                                 {QString::fromUtf8("résumé.txt"), Q(dossier + "/r\xe9sum\xe9.txt")}};
    EXPECT_EQ(rows, expected);
    // A click on its archive lists it.
    window->OpenFolderListItem(Q(dossier + "/inner.zip"));
    EXPECT_EQ(window->Unzipper().ArchiveName, W(dossier + "/inner.zip"));
    EXPECT_EQ(window->Rows().rowCount(), 1);
    window->Close1Click();

    // The folder box's text, entered, comes back to the folder; Up goes to its parent.
    window->GOupClick();
    EXPECT_EQ(window->TreeFolder(), Q("l"));
    auto* box = window->findChild<QComboBox*>("PTShellCombo1");
    box->setEditText(QString::fromStdString(W("l/dossier-été")));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(window->TreeFolder(), Q(dossier));
    window->GOupClick();

    // Renamed in place: F2 opens its name for editing; the name as shown changes nothing.
    const QModelIndex again = RowOf(list->model(), [&] { return list->rootIndex(); }, Q(dossier));
    ASSERT_TRUE(again.isValid());
    EXPECT_TRUE(list->model()->flags(again) & Qt::ItemIsEditable);
    EXPECT_FALSE(window->RenameItem(Q(dossier), QString::fromUtf8("dossier-été")));
    EXPECT_TRUE(fs::exists(W(dossier)));
    EXPECT_TRUE(window->RenameItem(Q(dossier), "dossier-ete"));
    EXPECT_TRUE(Messages().empty()) << Messages()[0].text.toStdString();
    EXPECT_FALSE(fs::exists(W(dossier)));
    EXPECT_EQ(test_support::ReadText(W("l/dossier-ete/r\xe9sum\xe9.txt")), "cv\n");
}

}  // namespace
