// The explorer's write commands driven offscreen: Add, Quick add, New, Delete, the comment,
// Refresh and Update, over archives the peer tools made, with the results judged by the peers.
#include "explorer/commands/job_format.h"
#include "explorer/host/explorer_job_host.h"
#include "engine/core/components.h"
#include "explorer/window/explorer_window.h"
#include "operations/core/activity_gate.h"
#include "operations/core/archive_contents_model.h"
#include "operations/forms/comment_dialog.h"
#include "operations/forms/delete_dialog.h"
#include "operations/forms/ellipsis_panel.h"
#include "operations/forms/new_archive_dialog.h"
#include "operations/core/run_windows.h"
#include "operations/forms/status_form.h"
#include "operations/core/unzipper.h"
#include "operations/core/zipper.h"
#include "platform/core/raw_path.h"
#include "platform/desktop/file_system_model.h"
#include "platform/desktop/mru_file_list.h"
#include "platform/desktop/scripted_ui_service.h"
#include "platform/core/settings_key.h"
#include "platform/core/settings_store.h"
#include "platform/core/work_folders.h"
#include "tests/builders/scoped_env.h"
#include "tests/builders/shell.h"
#include "tests/builders/file_bytes.h"
#include "tests/builders/temp_folder.h"
#include "tests/explorer/window/window_test_app.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using Kind = platform::ScriptedUiService::Kind;

using window_test::App;


// The archive comment as stored in the ZIP end record.
std::string StoredZipComment(const std::string& archive)
{
    // The end record sits at the archive's tail after every entry, so the search for its signature
    // runs from the back and finds the last one.
    const std::string bytes = test_support::ReadText(archive);
    const auto end = bytes.rfind(std::string("PK\x05\x06", 4));
    // The fixed part of the end record is 22 bytes. If no signature is found, or those bytes do
    // not fit, a marker no test expects is returned, so the comparison fails plainly instead of
    // reading past the data.
    if (end == std::string::npos || end + 22 > bytes.size())
        return "<no end record>";
    // The comment length is a little-endian 16-bit field at offsets 20 and 21: for example, bytes
    // 0x0B and 0x00 give 11. The shift binds tighter than the bitwise or, so the high byte is
    // shifted before the two are joined.
    const auto length = static_cast<unsigned char>(bytes[end + 20]) | static_cast<unsigned char>(bytes[end + 21]) << 8;
    // The check above guarantees end + 22 is within the string, so substr cannot throw. A length
    // running past the end only yields a shorter comment.
    return bytes.substr(end + 22, length);
}

// Each test gets a fresh temporary folder, environment variables that point the program's home,
// config and data folders into it, and a scripted UI service that records messages and answers
// dialogs. The window is made only when a test calls Open.
class WriteCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Made or fetched before any widget exists, so every test in the binary shares one
        // application.
        App();
        folder.emplace("parcelon-write");
        root = folder->path();
        // An unset variable is kept as nullopt, apart from one set to an empty string, so TearDown
        // can unset it again rather than leave it empty.
        for (const char* name : {"PARCELON_HOME", "PARCELON_CONFIG", "HOME", "XDG_DATA_HOME"})
            saved.emplace_back(name, std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt);
        // The folders exist before the variables point at them.
        fs::create_directories(root / "home/windows");
        fs::create_directories(root / "config");
        ::setenv("PARCELON_HOME", (root / "home/windows").c_str(), 1);
        ::setenv("PARCELON_CONFIG", (root / "config").c_str(), 1);
        ::setenv("HOME", (root / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "home/.local/share").c_str(), 1);
        // Runs after the variables are set, so the work folders it sees lie under the test's
        // folder.
        platform::EnsureWorkFolders();
        // While this object lives, the window's messages, beeps and dialogs go to ui, whose calls
        // the tests inspect.
        installed = std::make_unique<platform::ScopedUiService>(ui);
    }
    void TearDown() override
    {
        // The window goes first, while the UI service, the environment and the folder it may use
        // still exist. The temporary folder goes last.
        window.reset();
        installed.reset();
        for (const auto& [name, value] : saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        folder.reset();
    }
    // Each call replaces and destroys any earlier window. The work folder paths are read from the
    // environment set in SetUp.
    TExplorer2& Open()
    {
        window = std::make_unique<TExplorer2>();
        window->TempFolder = platform::WorkFolderPaths().temp;
        window->FavoritesFolder = platform::WorkFolderPaths().favorites;
        window->show();
        return *window;
    }
    std::string Path(const std::string& relative) const { return (root / relative).string(); }
    QString QPath(const std::string& relative) const { return QString::fromStdString(Path(relative)); }
    // Makes the parent folders, writes the text byte for byte in binary mode, and returns the
    // absolute path of the file.
    std::string Write(const std::string& relative, const std::string& text)
    {
        const fs::path file = root / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    }
    // Runs a peer tool in the test's folder; its output.
    std::string Run(const std::string& command)
    {
        std::string out;
        // The folder is quoted because it is a temporary path. A nonzero status only records a
        // failure, so the output is still returned and the test goes on.
        const int status = test_support::RunShell("cd " + test_support::Quote(root.string()) + " && " + command, &out);
        EXPECT_EQ(status, 0) << command << "\n" << out;
        return out;
    }
    // Writes the Default value under the Format settings key. The tests here call it before Open.
    void SetDefaultFormat(const QString& format)
    {
        platform::TRegistry reg(platform::HKEY_USERS);
        reg.OpenKey(SettingsSubkey("Format"), true);
        reg.WriteString("Default", format);
    }
    void OpenArchive(const std::string& archive)
    {
        // An ASSERT inside a void helper only returns from the helper, so the calling test goes on
        // after a failure here.
        window->OpenFolderListItem(QString::fromStdString(archive));
        ASSERT_GT(window->Rows().rowCount(), 0) << archive << " was not listed";
        // Clearing the recorded calls after the listing means later checks see only what the
        // command under test said.
        ui.calls.clear();
    }
    // Selects items of the folder list, its tree moved to their folder first.
    void SelectInFolderList(const std::string& folderRelative, std::initializer_list<const char*> names)
    {
        // The tree is moved first so the list's model holds the folder's rows. Otherwise index()
        // below gives an invalid index and the assertion stops the helper.
        window->SetTreeFolder(QPath(folderRelative));
        auto* list = window->findChild<QTreeView*>("PTShellList1");
        auto* model = qobject_cast<QFileSystemModel*>(list->model());
        // Earlier selections are dropped, so exactly the given names end up selected.
        list->selectionModel()->clearSelection();
        for (const char* name : names) {
            const QModelIndex index = model->index(QPath(folderRelative + "/" + name));
            ASSERT_TRUE(index.isValid()) << name;
            // Select with Rows selects whole rows, as a click in the list would.
            list->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // Collects the texts of the recorded calls of one kind, in the order they were made. The
    // default kind is the message box.
    std::vector<QString> Messages(Kind kind = Kind::Message) const
    {
        std::vector<QString> texts;
        for (const auto& call : ui.CallsOf(kind))
            texts.push_back(call.text);
        return texts;
    }
    // The Filename panel shows the listed archive's path; it is empty when nothing is listed.
    QString Filename() const { return window->findChild<TEllipsisPanel*>("Filename")->GetCaption(); }
    // The files of a folder, names only, sorted.
    std::string FolderFiles(const std::string& relative) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root / relative))
            if (entry.is_regular_file())
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        std::string joined;
        for (const auto& n : names)
            joined += n + " ";
        return joined;
    }
    // The modification time is set an hour ahead, so the file counts as newer than the archive's
    // entry whatever the file system's time resolution.
    static void MakeNewer(const std::string& file, const std::string& text)
    {
        std::ofstream(file, std::ios::binary) << text;
        fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::hours(1));
    }

    // Held in an optional so SetUp can build it with a name and TearDown can remove it at a chosen
    // point.
    std::optional<test_support::TempFolder> folder;
    fs::path root;
    // Pairs of variable name and prior value; nullopt means the variable was unset.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    platform::ScriptedUiService ui;
    std::unique_ptr<platform::ScopedUiService> installed;
    std::unique_ptr<TExplorer2> window;
};

// How each peer makes, lists and tests one kind of archive.
struct Peer {
    // The archive kind, also used as the trace label and to pick the making command in the Delete
    // test.
    const char* kind;
    const char* archive;       // in the test's folder
    const char* make;          // run in the folder "src0", which holds base.txt
    const char* list;          // prints the stored names
    const char* test;
    // Set as the default before each run, so a result in the archive's own format shows that the
    // open archive decided and not the setting.
    const char* otherDefault;  // a default format that is not the archive's own
};
// The tests loop over both rows, so each write command is checked against a ZIP and an LHA archive
// made by outside tools.
const Peer kPeers[] = {
    {"zip", "a.zip", "zip -q ../a.zip base.txt", "unzip -Z1 a.zip", "unzip -tq a.zip", "Lha"},
    // Header level 1: the LHA writer updates levels 0 and 1.
    {"lzh", "a.lzh", "jlha a1q ../a.lzh base.txt >/dev/null", "lhasa l a.lzh", "lhasa t a.lzh", "Zip"},
};

TEST_F(WriteCommandsTest, AddThroughTheDialogGoesIntoTheOpenArchiveInItsOwnFormat)
{
    for (const Peer& peer : kPeers) {
        SCOPED_TRACE(peer.kind);
        // The last pass's sources and archive are removed, so the peer makes a new archive instead
        // of adding to an old one.
        fs::remove_all(root / "src0");
        fs::remove(root / peer.archive);
        Write("src0/base.txt", "base\n");
        Write("src/one.txt", "first file\n");
        Write("src/sub/two.txt", std::string(3000, 'b'));
        // The peer runs inside src0, so base.txt is stored without folders and the archive lands
        // in the test's folder via "../".
        Run(std::string("cd src0 && ") + peer.make);
        SetDefaultFormat(peer.otherDefault);
        Open();
        OpenArchive(Path(peer.archive));
        // A snapshot of the folder's files, used to show later that no second archive was made
        // beside the open one.
        const std::string before = FolderFiles(".");

        // The callback runs when the window shows its dialog. Its return value becomes the
        // dialog's result.
        ui.AnswerDialog([&](QDialog& d) {
            auto& form = dynamic_cast<TNewForm&>(d);
            form.show();
            EXPECT_EQ(form.windowTitle(), "Add to");
            EXPECT_EQ(form.Createit->text(), "A&dd");
            EXPECT_EQ(form.Edit1->text(), QPath(peer.archive));
            // The target field is disabled because Add goes into the open archive.
            EXPECT_FALSE(form.Edit1->isEnabled());
            // One file and one folder are dropped; two.txt inside sub must be stored, which shows
            // the folder was followed.
            form.LMDForm1FMDragDrop({QPath("src/one.txt"), QPath("src/sub")});
            form.Createit->click();
            return form.result();
        });
        window->findChild<QAction*>("Add2")->trigger();  // Ctrl+Ins
        // Exactly one dialog was shown; no other dialog came up on the way.
        ASSERT_EQ(Messages(Kind::Dialog).size(), 1u);
        EXPECT_EQ(Messages(), std::vector<QString>{"File " + QPath(peer.archive) + " has been updated"});
        const std::string names = Run(peer.list);
        for (const char* name : {"base.txt", "one.txt", "two.txt"})
            EXPECT_NE(names.find(name), std::string::npos) << name << " missing:\n" << names;
        Run(peer.test);
        EXPECT_EQ(FolderFiles("."), before) << "another archive appeared";
        // Three rows, for base.txt, one.txt and two.txt, show the archive was listed again after
        // the write.
        EXPECT_EQ(window->Rows().rowCount(), 3) << "the archive was not listed again";
        window.reset();
        ui.calls.clear();
    }
}

TEST_F(WriteCommandsTest, QuickAddIntoTheOpenArchiveKeepsItsFormat)
{
    for (const Peer& peer : kPeers) {
        SCOPED_TRACE(peer.kind);
        fs::remove_all(root / "src0");
        fs::remove(root / peer.archive);
        Write("src0/base.txt", "base\n");
        Write("src/one.txt", "first file\n");
        Write("src/three.txt", "third\n");
        Run(std::string("cd src0 && ") + peer.make);
        // The default format is another one: the open archive decides.
        SetDefaultFormat(peer.otherDefault);
        Open();
        OpenArchive(Path(peer.archive));
        const std::string before = FolderFiles(".");
        // The user's click that selects a file which is no archive leaves the open one's kind.
        window->OpenFolderListItem(QPath("src/one.txt"));
        SelectInFolderList("src", {"one.txt", "three.txt"});
        window->findChild<QAction*>("AddtoZip")->trigger();
        EXPECT_EQ(Messages(), std::vector<QString>{"File " + QPath(peer.archive) + " has been updated"});
        const std::string names = Run(peer.list);
        for (const char* name : {"base.txt", "one.txt", "three.txt"})
            EXPECT_NE(names.find(name), std::string::npos) << name << " missing:\n" << names;
        Run(peer.test);
        EXPECT_EQ(FolderFiles("."), before) << "another archive appeared";
        // src holds only its two sources, so no temporary archive was made there.
        EXPECT_EQ(FolderFiles("src"), "one.txt three.txt ") << "a temporary archive appeared";
        EXPECT_EQ(window->Rows().rowCount(), 3);
        window.reset();
        ui.calls.clear();
    }
}

TEST_F(WriteCommandsTest, QuickAddWithoutAnArchiveMakesATemporaryOneAndOffersSaveAs)
{
    const struct {
        const char* format;
        const char* select;    // in the folder list, "" for the tree's folder itself
        const char* archive;   // made in the tree's folder
        const char* list;
        const char* expect;    // a stored name that shows whether folders were followed
    } cases[] = {
        {"Zip", "sub", "q1/Temporary Zip File.ZIP", "unzip -Z1 'q1/Temporary Zip File.ZIP'", "deep.txt"},
        {"Lha", "one.txt", "q2/Temporary Lha File.LZH", "lhasa l 'q2/Temporary Lha File.LZH'", "one.txt"},
        {"Zip", "", "q3/Temporary Zip File.ZIP", "unzip -Z1 'q3/Temporary Zip File.ZIP'", "deep.txt"},
    };
    // The case number names each case's own folder, q1, q2 and so on, so the cases do not see each
    // other's files.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        const std::string dir = "q" + std::to_string(++n);
        Write(dir + "/one.txt", "first\n");
        Write(dir + "/sub/deep.txt", "deep down\n");
        SetDefaultFormat(c.format);
        Open();
        auto* saveAs = window->findChild<QAction*>("Saveas1");
        // Counts triggers of the Save as action, which Quick add must fire once after making a
        // temporary archive.
        QSignalSpy saveAsShown(saveAs, &QAction::triggered);
        // An empty select string means no list selection; the tree is moved to sub, and the
        // archive is then made in sub rather than at the path in the table.
        if (*c.select)
            SelectInFolderList(dir, {c.select});
        else
            window->SetTreeFolder(QPath(dir + "/sub"));
        window->AddtoZipClick();
        // For the third case the table's archive path is not used, because the tree's folder is
        // q3/sub.
        const std::string archive = *c.select ? c.archive : dir + "/sub/Temporary Zip File.ZIP";
        ASSERT_TRUE(fs::exists(Path(archive))) << FolderFiles(dir);
        const std::string names = Run(*c.select ? c.list : "unzip -Z1 '" + archive + "'");
        // deep.txt lies in sub, so finding it shows the selected or current folder was followed
        // into.
        EXPECT_NE(names.find(c.expect), std::string::npos) << names;
        ASSERT_FALSE(Messages().empty());
        EXPECT_EQ(Messages().front(), "File(s) has been added to " + QPath(archive));
        EXPECT_EQ(Filename(), QPath(archive)) << "the new archive is listed";
        EXPECT_EQ(saveAsShown.count(), 1) << "Save as did not open";
        window.reset();
        ui.calls.clear();
    }
}

TEST_F(WriteCommandsTest, QuickAddRefusesADriveRootWithNothingSelected)
{
    Open();
    // The root of the file system is a drive root per the drive map, and nothing is selected.
    window->SetTreeFolder("/");
    window->AddtoZipClick();
    // The only recorded call is a beep: no message, no dialog and no archive.
    ASSERT_EQ(ui.calls.size(), 1u);
    EXPECT_EQ(ui.calls[0].kind, Kind::Beep);
    EXPECT_FALSE(fs::exists("/Temporary Zip File.ZIP"));
}

// A folder whose names are not UTF-8 (what old archives leave on disk) shows them in the folder
// list and the tree, read as Latin-1; Quick add stores the file under its bytes, and Delete puts
// the real file into the trash.
TEST_F(WriteCommandsTest, NamesThatAreNotUtf8AreListedAddedAndTrashedByTheirBytes)
{
    // The names hold single non-UTF-8 bytes, so they exist on disk only as raw bytes.
    Write("l1/caf\xe9.txt", "cafe\n");
    Write("l1/na\xefve/in.txt", "inside\n");
    SetDefaultFormat("Zip");
    Open();
    window->SetTreeFolder(QPath("l1"));
    auto* list = window->findChild<QTreeView*>("PTShellList1");
    // Maps each row's display text to the byte path it stands for, so a row displayed as café.txt
    // must lead back to the raw-byte file.
    auto shown = [](const QAbstractItemModel* model, const QModelIndex& parent) {
        std::map<QString, std::string> rows;
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            rows[index.data().toString()] = platform::PathStdString(platform::RowPath(index));
        }
        return rows;
    };
    const QString cafe = QString::fromUtf8("café.txt"), naive = QString::fromUtf8("naïve");
    const std::map<QString, std::string> expected = {{cafe, Path("l1/caf\xe9.txt")}, {naive, Path("l1/na\xefve")}};
    // The file system model loads asynchronously, so the check waits up to 20 seconds for both
    // rows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown(list->model(), list->rootIndex()).size() == 2; }, 20000));
    EXPECT_EQ(shown(list->model(), list->rootIndex()), expected);
    // The tree shows the folder.
    auto* tree = window->findChild<QTreeView*>("PTShellTree1");
    auto* treeModel = qobject_cast<QFileSystemModel*>(tree->model());
    const QModelIndex l1 = treeModel->index(QPath("l1"));
    ASSERT_TRUE(l1.isValid());
    // fetchMore asks the model to load l1's children. The tree shows folders only, so just the
    // folder row is expected.
    treeModel->fetchMore(l1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown(treeModel, l1).count(naive) == 1; }, 20000));
    EXPECT_EQ(shown(treeModel, l1), (std::map<QString, std::string>{{naive, Path("l1/na\xefve")}}));

    // Quick add of the file: a new ZIP holding it under its bytes.
    auto select = [&](const QString& name) {
        list->selectionModel()->clearSelection();
        for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
            const QModelIndex index = list->model()->index(row, 0, list->rootIndex());
            if (index.data().toString() == name)
                list->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        ASSERT_EQ(list->selectionModel()->selectedRows().size(), 1) << name.toStdString();
    };
    select(cafe);
    window->AddtoZipClick();
    ASSERT_TRUE(fs::exists(Path("l1/Temporary Zip File.ZIP"))) << FolderFiles("l1");
    // Stored with its folders, as Quick add stores every file.
    EXPECT_EQ(Run("unzip -Z1 'l1/Temporary Zip File.ZIP'"), Path("l1/caf\xe9.txt").substr(1) + "\n");
    EXPECT_EQ(Run("unzip -p 'l1/Temporary Zip File.ZIP'"), "cafe\n");

    // Delete: the file and the folder go to the trash, by their bytes.
    window->SetTreeFolder(QPath("l1"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown(list->model(), list->rootIndex()).size() == 3; }, 20000));
    // The trash folder lies under XDG_DATA_HOME, which SetUp pointed into the test's folder.
    const std::string trash = Path("home/.local/share/Trash/files/");
    for (const QString& name : {cafe, naive}) {
        SCOPED_TRACE(name.toStdString());
        select(name);
        ui.calls.clear();
        // Answers the confirmation that Delete asks before sending the item to the trash.
        ui.AnswerMessage(platform::mrYes);
        window->DelitClick();
        ASSERT_EQ(ui.CallsOf(Kind::Message).size(), 1u);
        EXPECT_EQ(ui.calls[0].text, "Are you sure you want to send '" + name + "' to the Trash?");
        // Maps each displayed name back to the bytes it has on disk.
        const std::string onDisk = name == cafe ? "caf\xe9.txt" : "na\xefve";
        EXPECT_FALSE(fs::exists(Path("l1/" + onDisk)));
        EXPECT_TRUE(fs::exists(trash + onDisk));
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown(list->model(), list->rootIndex()).count(name) == 0; }, 20000));
        EXPECT_EQ(shown(list->model(), list->rootIndex()).count(name), 0u);
    }
    // The folder went to the trash whole, its content intact.
    EXPECT_EQ(test_support::ReadText(trash + "na\xefve/in.txt"), "inside\n");
}

// Drive roots are the drive map's mount roots, whatever the length of their path.
TEST(DriveRoots, AreTheDriveMapsMountRoots)
{
    // This test is no fixture, so it makes sure the shared application exists on its own.
    App();
    test_support::TempFolder tmp("parcelon-drives");
    test_support::ScopedEnv env;
    env.Set("PARCELON_CONFIG", (tmp.path() / "config").string());
    const std::string mounts = (tmp.path() / "mounts").string();
    // The table uses the mount-table format, where \040 is the octal escape for a space; the case
    // "/media/cdrom one" expects it decoded.
    std::ofstream(mounts) << "/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 /mnt/usb vfat rw 0 0\n"
                             "/dev/sr0 /media/cdrom\\040one iso9660 ro 0 0\n";
    const QString table = QString::fromStdString(mounts);
    const struct {
        const char* folder;
        bool root;
    } cases[] = {
        {"/", true},           {"/mnt/usb", true},  {"/mnt/usb/", true}, {"/media/cdrom one", true},
        {"/mnt/usb/data", false}, {"/home", false}, {"/mnt", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsDriveRootFolder(c.folder, table), c.root) << c.folder;
}

TEST_F(WriteCommandsTest, NewListsOnlyTheArchiveItMade)
{
    Write("src/one.txt", "first\n");
    Write("src/sub/two.txt", "second\n");
    fs::create_directories(root / "out");
    Run("zip -q older.zip src/one.txt");
    Open();
    // A recent archive is present, so the first step can show it is not listed when the dialog
    // made nothing.
    window->MRUFileList(1)->AddItem(QPath("older.zip"));

    // A dialog that ends with OK but made nothing: the older recent archive stays unlisted.
    ui.AnswerDialog(platform::mrOk);
    window->findChild<QAction*>("New1")->trigger();
    EXPECT_TRUE(Filename().isEmpty()) << Filename().toStdString();
    EXPECT_EQ(window->Rows().rowCount(), 0);

    // A Bh archive made from a folder is listed, joins the recent list and nothing else is.
    ui.AnswerDialog([&](QDialog& d) {
        auto& form = dynamic_cast<TNewForm&>(d);
        form.show();
        EXPECT_EQ(form.windowTitle(), "New Archive file");
        // Index 2 selects the type whose archives get the .BH extension (checked below). The
        // change handler is then run directly.
        form.ZipType->setCurrentIndex(2);
        form.ZipTypeChange();
        // The password field is disabled for this type.
        EXPECT_FALSE(form.pwd->isEnabled());
        form.Edit1->setText(QPath("out/fromfolder"));
        form.LMDForm1FMDragDrop({QPath("src")});
        form.Createit->click();
        return form.result();
    });
    window->findChild<QAction*>("New")->trigger();
    EXPECT_EQ(Filename(), QPath("out/fromfolder.BH"));
    // Two rows, one.txt and sub/two.txt, from the dropped folder src.
    EXPECT_EQ(window->Rows().rowCount(), 2);
    // The new archive heads the first recent list.
    EXPECT_EQ(window->MRUFileList(1)->Items().value(0), QPath("out/fromfolder.BH"));
    EXPECT_EQ(Messages().front(), "File(s) has been added to " + QPath("out/fromfolder.BH"));
}

TEST_F(WriteCommandsTest, DeleteTakesTheSelectedRowsOrWhatTheMaskMatches)
{
    for (const Peer& peer : kPeers) {
        SCOPED_TRACE(peer.kind);
        Write("d/keep.txt", "kept\n");
        Write("d/gone.txt", "gone\n");
        Write("d/other.log", "log\n");
        const std::string archive = std::string("d/") + peer.archive;
        fs::remove(Path(archive));
        // All three files are stored without folders, so stored names are the bare file names.
        Run(std::string("cd d && ") + (peer.kind == std::string("zip") ? "zip -q a.zip keep.txt gone.txt other.log"
                                                                      : "jlha a1q a.lzh keep.txt gone.txt other.log >/dev/null"));
        Open();
        OpenArchive(Path(archive));
        auto* contents = window->findChild<QTreeView*>("ExtListView1");
        // The row of gone.txt is found by its stored name, because row order is not assumed.
        int gone = -1;
        for (int r = 0; r < window->Rows().rowCount(); ++r)
            if (window->Rows().Row(r).StoredName == "gone.txt")
                gone = r;
        ASSERT_GE(gone, 0);
        contents->selectionModel()->select(window->Rows().index(gone, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        ui.AnswerDialog([&](QDialog& d) {
            auto& form = dynamic_cast<TDeleteform&>(d);
            EXPECT_EQ(form.windowTitle(), "Delete  " + QPath(archive));
            // With a row selected, the dialog starts on the selected-files choice.
            EXPECT_EQ(form.Choice(), TDeleteform::SelectedFiles);
            form.Delete->click();
            return form.result();
        });
        window->findChild<QAction*>("DeletefromZipfile1")->trigger();
        std::string names = Run(std::string("cd d && ") + peer.list);
        EXPECT_EQ(names.find("gone.txt"), std::string::npos) << names;
        EXPECT_NE(names.find("keep.txt"), std::string::npos) << names;
        EXPECT_EQ(window->Rows().rowCount(), 2) << "the archive was not listed again";
        // After the command, the shared form's title no longer carries the archive's path.
        EXPECT_EQ(Deleteform().windowTitle(), "Delete ");

        // Nothing selected: the mask choice.
        contents->selectionModel()->clearSelection();
        ui.AnswerDialog([&](QDialog& d) {
            auto& form = dynamic_cast<TDeleteform&>(d);
            EXPECT_EQ(form.Choice(), TDeleteform::MatchingFiles);
            form.sklt->setText("*.log");
            form.Delete->click();
            return form.result();
        });
        window->findChild<QAction*>("Delete")->trigger();
        names = Run(std::string("cd d && ") + peer.list);
        EXPECT_EQ(names.find("other.log"), std::string::npos) << names;
        EXPECT_NE(names.find("keep.txt"), std::string::npos) << names;
        Run(std::string("cd d && ") + peer.test);
        // Only keep.txt is left after the row delete and the mask delete.
        EXPECT_EQ(window->Rows().rowCount(), 1);
        window.reset();
        ui.calls.clear();
    }
}

TEST_F(WriteCommandsTest, CommentIsSplitShownAndWrittenOnlyWhenChanged)
{
    // The braced prefix of a stored comment is shown in the Url field and the rest as text. The
    // comment is written only when the dialog ends with OK and the fields changed; cancel or no
    // change must leave every byte of the archive as it was.
    const struct {
        const char* stored;        // the comment the archive holds
        const char* url;           // what the dialog shows
        const char* text;
        int answer;                // how the dialog ends
        const char* newUrl;        // typed before it ends (nullptr: left alone)
        const char* addedLine;     // appended to the text (nullptr: none)
        const char* expect;        // the comment afterwards (nullptr: the archive byte-identical)
    } cases[] = {
        {"{http://example.com}one line", "http://example.com", "one line", platform::mrOk, nullptr, "second",
         "{http://example.com}one line\r\nsecond"},
        {"{http://example.com}text", "http://example.com", "text", platform::mrOk, "", nullptr, "text"},
        {"{no closing brace", "", "{no closing brace", platform::mrOk, nullptr, nullptr, nullptr},
        {"made\nby zip", "", "made", platform::mrOk, nullptr, nullptr, nullptr},
        {"{http://example.com}kept", "http://example.com", "kept", platform::mrCancel, "http://other", "lost",
         nullptr},
    };
    Write("c/file.txt", "content\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        fs::remove(Path("c/a.zip"));
        Run("cd c && zip -q a.zip file.txt");
        // Written in binary and piped to zip's -z option, which takes the archive comment from
        // standard input.
        std::ofstream(Path("c/comment.txt"), std::ios::binary) << c.stored;
        Run("cd c && zip -qz a.zip < comment.txt");
        // zip writes its line breaks as CR LF.
        const std::string firstLine = std::string(c.stored).substr(0, std::string(c.stored).find('\n'));
        ASSERT_EQ(StoredZipComment(Path("c/a.zip")).substr(0, firstLine.size()), firstLine);
        const std::string before = test_support::ReadText(Path("c/a.zip"));
        Open();
        OpenArchive(Path("c/a.zip"));
        ui.AnswerDialog([&](QDialog& d) {
            auto& form = dynamic_cast<TForm4&>(d);
            EXPECT_EQ(form.windowTitle(), "Add comments to a.zip");
            EXPECT_EQ(form.Url->text(), c.url);
            // Only the text's first characters are compared, because the dialog may show more
            // after them, as with the second line of "made".
            EXPECT_EQ(form.SRichEdit1->toPlainText().toStdString().substr(0, std::string(c.text).size()), c.text);
            if (c.newUrl)
                form.Url->setText(c.newUrl);
            if (c.addedLine)
                form.SRichEdit1->appendPlainText(c.addedLine);
            // The case's answer becomes the dialog's result. With mrCancel, the edits made above
            // must not be written.
            return c.answer;
        });
        window->findChild<QAction*>("AddcommenttoZip1")->trigger();  // Ctrl+O
        ASSERT_EQ(Messages(Kind::Dialog).size(), 1u);
        // After the dialog the shared form's title is back to its bare text, without the archive
        // name.
        EXPECT_EQ(Form4().windowTitle(), "Add comments to");
        if (c.expect) {
            EXPECT_EQ(StoredZipComment(Path("c/a.zip")), c.expect);
            Run("cd c && unzip -tq a.zip");
        } else {
            // The comparison is done with == inside EXPECT_TRUE, so a failure prints the message
            // rather than both archives' bytes.
            EXPECT_TRUE(test_support::ReadText(Path("c/a.zip")) == before) << "the archive was written";
        }
        EXPECT_TRUE(Messages().empty());
        window.reset();
        ui.calls.clear();
    }
}

TEST_F(WriteCommandsTest, ACommentThatCannotBeReadIsReportedAndNeverWritten)
{
    Write("c/file.txt", "content\n");
    Run("cd c && zip -q a.zip file.txt");
    Open();
    OpenArchive(Path("c/a.zip"));
    // The archive disappears after it was listed, so reading the comment fails.
    fs::remove(Path("c/a.zip"));  // gone after it was listed
    window->Addacomment1Click();
    // The read error must surface as a message, not as the text of a comment dialog.
    EXPECT_TRUE(ui.CallsOf(Kind::Dialog).empty()) << "the error text was shown as the comment";
    EXPECT_EQ(Messages(), std::vector<QString>{"Zip file " + QPath("c/a.zip") + " not found"});
    EXPECT_FALSE(fs::exists(Path("c/a.zip")));
    EXPECT_EQ(Form4().windowTitle(), "Add comments to");
}

TEST_F(WriteCommandsTest, RefreshTakesNewerSourcesFromWhereTheEntriesSayTheyCameFrom)
{
    const struct {
        const char* kind;
        const char* make;     // run in the test's folder; SRC is the sources' folder
        const char* archive;
        const char* print;    // prints one.txt from the archive
    } cases[] = {
        // Stored with their whole path: found from the root of the drive that holds them.
        {"zip with paths", "zip -q arch/a.zip \"$PWD/src/one.txt\" \"$PWD/src/two.txt\"", "arch/a.zip",
         "unzip -p arch/a.zip '*one.txt'"},
        // Stored without folders: found beside the archive.
        {"lzh beside", "cd src && jlha a1q b.lzh one.txt two.txt >/dev/null", "src/b.lzh", "lhasa p src/b.lzh one.txt"},
        // Written by our LHA writer as it once was, whole paths in capitals: found in any case.
        {"lzh in capitals", nullptr, "arch/c.lzh", "lhasa p arch/c.lzh"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        fs::remove_all(root / "src");
        fs::remove_all(root / "arch");
        fs::create_directories(root / "arch");
        Write("src/one.txt", "old one\n");
        Write("src/two.txt", "old two\n");
        Open();
        if (c.make) {
            Run(c.make);
        } else {
            // The third case is built by the program's own writer: whole paths, forced capitals
            // and backslash separators, as the check below requires.
            Zipper->SetFormat("Lha");
            Zipper->ResetJob();
            Zipper->SetUsePaths(true);
            Zipper->LHA.ForceUpperCase = true;
            Zipper->AddPath(Path("src/one.txt"));
            Zipper->AddPath(Path("src/two.txt"));
            Zipper->SetArchive(Path(c.archive));
            Zipper->SetQuiet(true);
            Zipper->Execute(0);
            Zipper->SetQuiet(false);
            ASSERT_NE(test_support::ReadText(Path(c.archive)).find("SRC\\ONE.TXT"), std::string::npos) << "not stored in capitals";
        }
        // The source becomes newer only after the archive holds the old text, so Refresh has
        // something to take.
        MakeNewer(Path("src/one.txt"), "new one\n");
        OpenArchive(Path(c.archive));
        window->findChild<QAction*>("refreshzf")->trigger();
        EXPECT_EQ(Messages(), std::vector<QString>{"File " + QPath(c.archive) + " has been refreshed"});
        EXPECT_NE(Run(c.print).find("new one"), std::string::npos);
        // The archive is listed again with its two entries.
        EXPECT_EQ(window->Rows().rowCount(), 2);
        window.reset();
        ui.calls.clear();
    }
}

TEST_F(WriteCommandsTest, RefreshAndUpdateWithoutSourcesSayTheFileCannotBeProcessed)
{
    Write("src/one.txt", "one\n");
    Run("zip -q arch.zip \"$PWD/src/one.txt\"");
    Run("cd src && zip -q ../flat.zip one.txt");
    // The sources are gone, so neither the whole-path archive nor the flat one can find anything
    // to refresh or update.
    fs::remove_all(root / "src");
    for (const char* archive : {"arch.zip", "flat.zip"}) {
        SCOPED_TRACE(archive);
        const std::string before = test_support::ReadText(Path(archive));
        Open();
        OpenArchive(Path(archive));
        window->RefreshzfClick();
        window->UpdateZipClick();
        // Refresh and Update each say the file cannot be processed once.
        EXPECT_EQ(Messages(), (std::vector<QString>{"File can not be processed", "File can not be processed"}));
        EXPECT_TRUE(test_support::ReadText(Path(archive)) == before);
        EXPECT_EQ(window->Rows().rowCount(), 1) << "the archive is listed again, unchanged";
        window.reset();
        ui.calls.clear();
    }
}

TEST_F(WriteCommandsTest, UpdateAddsNewerAndNewFilesOfTheFirstEntrysFolder)
{
    Write("src/one.txt", "old one\n");
    Run("zip -q a.zip \"$PWD/src/one.txt\"");
    // one.txt becomes newer and added.txt appears in the same folder. Update must take both: the
    // newer version and the new file.
    MakeNewer(Path("src/one.txt"), "new one\n");
    Write("src/added.txt", "added\n");
    Open();
    OpenArchive(Path("a.zip"));
    window->UpdateZipClick();
    EXPECT_EQ(Messages(), std::vector<QString>{"File " + QPath("a.zip") + " has been updated"});
    EXPECT_NE(Run("unzip -Z1 a.zip").find("src/added.txt"), std::string::npos);
    EXPECT_NE(Run("unzip -p a.zip '*one.txt'").find("new one"), std::string::npos);
    EXPECT_EQ(window->Rows().rowCount(), 2);
}

// As a user who may not write the archive or its folder: every write command says so and the
// archive stays as it was. Root passes over permissions, so the test runs again in a process
// that has given up that right (it then checks that the refusal really happens).
TEST_F(WriteCommandsTest, ReadOnlyArchivesAndFoldersAreReportedAndLeftAlone)
{
    // The first run only launches a child under dropped capabilities and judges it by its exit
    // status and gtest's pass line. The real checks run in the child, where the variable is set.
    if (!std::getenv("PARCELON_BOUND_BY_PERMISSIONS")) {
        char self[4096] = {};
        // readlink does not add a terminator; the buffer is zeroed and one byte is kept back so
        // the path ends in a NUL.
        ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
        const std::string command =
            // The child runs this one case, also when this run is a part of the binary's cases.
            "env -u GTEST_SHARD_INDEX -u GTEST_TOTAL_SHARDS PARCELON_BOUND_BY_PERMISSIONS=1 setpriv --bounding-set=-dac_override,-dac_read_search,-fowner -- " +
            test_support::Quote(self) +
            " --gtest_filter=WriteCommandsTest.ReadOnlyArchivesAndFoldersAreReportedAndLeftAlone 2>&1";
        std::string out;
        EXPECT_EQ(test_support::RunShell(command, &out), 0) << out;
        EXPECT_NE(out.find("[  PASSED  ] 1 test."), std::string::npos) << out;
        return;
    }
    Write("ro/file.txt", "content\n");
    Write("ro/more.txt", "more\n");
    // a.zip gets more.txt's text as its comment, so the comment dialog has something to show.
    Run("cd ro && zip -q a.zip file.txt && zip -qz a.zip < more.txt");
    // cp -p keeps the copy's mode and time. The copy is then made read-only itself, while
    // rofolder's b.zip is writable but sits in a read-only folder.
    Run("cp -p ro/a.zip a.zip");
    Write("rofolder/file.txt", "content\n");
    Run("cd rofolder && zip -q b.zip file.txt");
    ::chmod(Path("a.zip").c_str(), 0444);
    ::chmod(Path("rofolder").c_str(), 0555);
    // If the process could still write, the checks below would prove nothing, so the test stops
    // here.
    ASSERT_NE(::access(Path("a.zip").c_str(), W_OK), 0) << "the archive's mode does not bind this process";
    ASSERT_NE(::access(Path("rofolder").c_str(), W_OK), 0) << "the folder's mode does not bind this process";
    const std::string original = test_support::ReadText(Path("a.zip"));
    const std::string originalB = test_support::ReadText(Path("rofolder/b.zip"));

    for (const std::string& archive : {Path("a.zip"), Path("rofolder/b.zip")}) {
        SCOPED_TRACE(archive);
        Open();
        OpenArchive(archive);
        // Each refusal names the archive, then a new line, then the read-only text.
        const QString says = QString::fromStdString(archive) + "\nFile is read-only";
        window->Add1Click();
        window->DeleteClick();
        window->RefreshzfClick();
        window->UpdateZipClick();
        SelectInFolderList("ro", {"more.txt"});
        window->AddtoZipClick();
        // Five messages, one each from Add, Delete, Refresh, Update and Quick add, all refusing.
        EXPECT_EQ(Messages(), std::vector<QString>(5, says));
        EXPECT_TRUE(ui.CallsOf(Kind::Dialog).empty());
        // The comment is shown; a change to it is refused.
        ui.calls.clear();
        ui.AnswerDialog([](QDialog& d) {
            dynamic_cast<TForm4&>(d).SRichEdit1->appendPlainText("changed");
            return int(platform::mrOk);
        });
        // The comment dialog is shown once, and the OK with a changed text is refused with the
        // same message.
        window->Addacomment1Click();
        EXPECT_EQ(Messages(Kind::Dialog).size(), 1u);
        EXPECT_EQ(Messages(), std::vector<QString>{says});
        window.reset();
        ui.calls.clear();
    }
    // A new temporary archive in a folder that cannot be written.
    Open();
    SelectInFolderList("rofolder", {"file.txt"});
    window->AddtoZipClick();
    EXPECT_EQ(Messages(), std::vector<QString>{QPath("rofolder/Temporary Zip File.ZIP") + "\nFile is read-only"});
    EXPECT_TRUE(test_support::ReadText(Path("a.zip")) == original);
    EXPECT_TRUE(test_support::ReadText(Path("rofolder/b.zip")) == originalB);
    // No temporary archive was left in the folder.
    EXPECT_EQ(FolderFiles("rofolder"), "b.zip file.txt ");
}

TEST_F(WriteCommandsTest, TheWindowAnswersTheJobController)
{
    Open();
    TExplorerJobHost& host = window->JobHost();
    EXPECT_EQ(host.TempFolder(), platform::WorkFolderPaths().temp.toStdString());
    EXPECT_EQ(host.FavoritesFolder(), platform::WorkFolderPaths().favorites.toStdString());
    // The host lists archives through the window's own unzipper.
    EXPECT_EQ(host.ListingController(), &window->Unzipper());
    host.AddRecentArchive(Path("x.zip"));
    EXPECT_EQ(window->MRUFileList(1)->Items().value(0), QPath("x.zip"));

    // The icon is busy with the archive as its hint while a job runs, and a listing inside it
    // (a delete's copies) does not end that.
    QSystemTrayIcon tray;
    tray.setToolTip("Parcelon");
    host.Tray = &tray;
    // The busy hint becomes the tray's tooltip.
    host.SetTrayBusy(true, "/data/a.zip");
    EXPECT_TRUE(host.Busy());
    EXPECT_EQ(tray.toolTip(), "/data/a.zip");
    // Busy calls nest: two starts need two ends. The text given with the last end becomes the
    // tooltip again.
    host.SetTrayBusy(true);
    host.SetTrayBusy(false);
    EXPECT_TRUE(host.Busy());
    host.SetTrayBusy(false, "Parcelon");
    EXPECT_FALSE(host.Busy());
    EXPECT_EQ(tray.toolTip(), "Parcelon");

    // A real job goes through it.
    Write("src/one.txt", "one\n");
    Run("cd src && zip -q ../a.zip one.txt");
    OpenArchive(Path("a.zip"));
    Write("src/two.txt", "two\n");
    SelectInFolderList("src", {"two.txt"});
    window->AddtoZipClick();
    // When the real job ends, the host is idle again and the tooltip is restored.
    EXPECT_FALSE(host.Busy());
    EXPECT_EQ(tray.toolTip(), "Parcelon");
    // The zipper's temporary folder is the one the window's host gives.
    EXPECT_EQ(Zipper->TempFolder(), platform::WorkFolderPaths().temp.toStdString());
}

// One archive activity at a time: while any of them runs, every command that would start another
// is refused and says so once; once it has ended, the same command goes ahead.
TEST_F(WriteCommandsTest, EveryCommandIsRefusedWhileAnyActivityRunsAndRunsAfter)
{
    using operations::TActivity;
    const QString busyText = "Please wait: another archive operation is running.";
    Write("src/one.txt", "one\n");
    Run("cd src && zip -q ../a.zip one.txt");
    const std::string original = test_support::ReadText(Path("a.zip"));
    Open();
    OpenArchive(Path("a.zip"));

    // The activity runs while the returned value lives. A type-erased shared_ptr lets gate tokens,
    // an engine guard and a deleter-only handle share one type.
    struct Activity {
        const char* name;
        std::function<std::shared_ptr<void>()> hold;  // the activity runs while the value lives
    };
    auto token = [](TActivity a) {
        return [a] { return std::shared_ptr<void>(std::make_shared<operations::ActivityGate::Token>(a)); };
    };
    const Activity activities[] = {
        {"job", token(TActivity::Job)},
        {"extraction", token(TActivity::Extraction)},
        {"listing", token(TActivity::Listing)},
        {"scheduler run", token(TActivity::Schedule)},
        {"console command", token(TActivity::Console)},
        {"engine run", [] { return std::shared_ptr<void>(std::make_shared<engine::EngineRunGuard>()); }},
        {"progress window",
         [] {
             CreateStatusform(false, "job.zip", QString(), true);
             // A shared_ptr made from nullptr with a deleter still calls the deleter when its last
             // copy dies, so the progress window is freed there.
             return std::shared_ptr<void>(nullptr, [](void*) { FreeStatusform(); });
         }},
    };
    struct Command {
        const char* name;
        void (TExplorer2::*click)();
        // The UI call the command must reach once nothing runs; while an activity runs, it must
        // not be reached at all.
        Kind goesOnTo;  // what the command asks once nothing runs
    };
    const Command commands[] = {
        {"Add", &TExplorer2::Add1Click, Kind::Dialog},
        {"New", &TExplorer2::NewClick, Kind::Dialog},
        {"Delete", &TExplorer2::DeleteClick, Kind::Dialog},
        {"Comment", &TExplorer2::Addacomment1Click, Kind::Dialog},
        {"Save as", &TExplorer2::Saveas1Click, Kind::SaveFile},
        {"Extract", &TExplorer2::ExtractClick, Kind::Dialog},
    };
    for (const Activity& activity : activities) {
        for (const Command& command : commands) {
            SCOPED_TRACE(std::string(activity.name) + " / " + command.name);
            {
                const std::shared_ptr<void> running = activity.hold();
                ASSERT_TRUE(operations::ActivityGate::Busy());
                ui.calls.clear();
                ((*window).*command.click)();
                // The refusal is said exactly once, and it is the only message.
                EXPECT_EQ(Messages(), std::vector<QString>{busyText});
                const auto said = ui.CallsOf(Kind::Message);
                ASSERT_EQ(said.size(), 1u);
                EXPECT_EQ(said[0].caption, "Parcelon");
                EXPECT_EQ(said[0].icon, platform::MsgIcon::Information);
                EXPECT_TRUE(ui.CallsOf(command.goesOnTo).empty());
            }
            // Once the value is gone, the gate must be free again.
            EXPECT_FALSE(operations::ActivityGate::Busy());
            ui.calls.clear();
            ((*window).*command.click)();
            EXPECT_EQ(std::count(Messages().begin(), Messages().end(), busyText), 0);
            // The command now goes on to its own dialog or save box, exactly once.
            EXPECT_EQ(ui.CallsOf(command.goesOnTo).size(), 1u);
        }
    }
    // Neither the refused commands nor the allowed ones changed the archive.
    EXPECT_TRUE(test_support::ReadText(Path("a.zip")) == original);

    // A command reached through the pending events of a real job is refused the same way, and
    // the job completes.
    Write("src/two.txt", "two\n");
    SelectInFolderList("src", {"two.txt"});
    // The existing handler is saved and wrapped, then restored after the job, so later code sees
    // it unchanged.
    const auto adding = Zipper->ZipLibrary1.OnAdding;
    std::vector<QString> saidMidRun;
    Zipper->ZipLibrary1.OnAdding = [&](const ziplib::TZipLibFileStats& r) {
        // The saved handler runs first, so the job's own progress handling still happens.
        adding(r);
        ui.calls.clear();
        for (const Command& command : commands)
            ((*window).*command.click)();
        // Each added file overwrites this, so it holds what the commands said during the last one.
        saidMidRun = Messages();
    };
    ui.calls.clear();
    window->AddtoZipClick();
    Zipper->ZipLibrary1.OnAdding = adding;
    // One busy message for each command, given while the job was running.
    EXPECT_EQ(saidMidRun, std::vector<QString>(std::size(commands), busyText));
    const std::string stored = Run("unzip -Z1 a.zip");
    // rfind with position 0 only tests the start: the kept entry one.txt comes first, and two.txt
    // was added.
    EXPECT_EQ(stored.rfind("one.txt\n", 0), 0u) << stored;
    EXPECT_NE(stored.find("two.txt\n"), std::string::npos) << stored;
    EXPECT_FALSE(operations::ActivityGate::Busy());
}

// A listing asked for while another activity runs is refused aloud, not left as an empty list.
TEST_F(WriteCommandsTest, ARefusedListingIsReported)
{
    Write("src/one.txt", "one\n");
    Run("cd src && zip -q ../a.zip one.txt");
    Open();
    {
        // The token holds the extraction activity until the end of the block.
        operations::ActivityGate::Token extraction(operations::TActivity::Extraction);
        ui.calls.clear();
        window->Unzipper().ListArchive(Path("a.zip"), nullptr);
        // A refused listing is marked as not clean, so an empty result is not taken as an empty
        // archive.
        EXPECT_FALSE(window->Unzipper().ListingClean);
        EXPECT_EQ(Messages(), std::vector<QString>{"Please wait: another archive operation is running."});
    }
    // With the gate free, the same archive lists and is marked clean.
    OpenArchive(Path("a.zip"));
    EXPECT_TRUE(window->Unzipper().ListingClean);
}

}  // namespace
