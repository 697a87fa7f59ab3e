// The explorer's commands on archives as files (favourites, Save as, properties) and the folder
// list's commands (cut, copy, paste, delete, properties, find, refresh).
#include "tests/explorer/window/navigation_window_fixture.h"

#include "explorer/forms/item_properties_form.h"
#include "operations/forms/property_sheet.h"
#include "platform/core/ini_file.h"
#include "platform/core/shell_link.h"

#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSlider>
#include <QUrl>

#include <sys/stat.h>

namespace {

using namespace nav_test;
using Kind = platform::ScriptedUiService::Kind;

class FileCommandsTest : public WindowTest {
protected:
    fs::path Favorites() { return fs::path(platform::WorkFolderPaths().favorites.toStdString()); }
    fs::path TrashFiles() { return root / "data" / "Trash" / "files"; }
    QString LinkTarget(const fs::path& link)
    {
        platform::TPBShellLink l;
        l.FileName = Q(link);
        return l.Load() ? l.Target : QString();
    }
    QString DefinitionFile(const fs::path& definition)
    {
        return platform::TIniFile(Q(definition)).ReadString("Location", "File", "");
    }
    // Lists an archive as a click in the folder list does.
    void List(const fs::path& archive)
    {
        window->SetTreeFolder(Q(archive.parent_path()));
        window->OpenFolderListItem(Q(archive));
        ASSERT_EQ(FilenamePanel(), Q(archive));
    }
    // Makes an archive a favourite through the command.
    void MakeFavourite(const fs::path& archive)
    {
        MakeDefinition(archive);
        List(archive);
        ASSERT_TRUE(Action("AddtoFavorits1")->isEnabled());
        Action("AddtoFavorits1")->trigger();
    }
};

TEST_F(FileCommandsTest, AddToFavouritesMovesTheDefinitionUnderTheShortcutsName)
{
    Open();
    const fs::path first = MakeZip(root / "one" / "Docs.zip");
    const fs::path second = MakeZip(root / "two" / "Docs.zip");
    const fs::path plain = MakeZip(root / "three" / "Plain.zip");

    // Without a definition beside it, an archive is no favourite.
    List(plain);
    window->AddtoFavorits1Click();
    EXPECT_FALSE(fs::exists(Favorites() / "Plain.LNK"));

    MakeFavourite(first);
    EXPECT_EQ(LinkTarget(Favorites() / "Docs.LNK"), Q(first));
    EXPECT_FALSE(fs::exists(root / "one" / "Docs.Qdx"));
    EXPECT_EQ(DefinitionFile(Favorites() / "Pnq" / "Docs.Pnq"), Q(first));
    // Already a favourite: nothing more.
    MakeDefinition(first);
    window->OpenFolderListItem(Q(first));
    window->AddtoFavorits1Click();
    EXPECT_FALSE(fs::exists(Favorites() / "Docs(2).LNK"));
    EXPECT_TRUE(fs::exists(root / "one" / "Docs.Qdx"));
    fs::remove(root / "one" / "Docs.Qdx");

    // A second archive of the same name: a numbered shortcut with its own definition; the first
    // favourite's definition is untouched.
    MakeFavourite(second);
    EXPECT_EQ(LinkTarget(Favorites() / "Docs(2).LNK"), Q(second));
    EXPECT_EQ(DefinitionFile(Favorites() / "Pnq" / "Docs(2).Pnq"), Q(second));
    EXPECT_EQ(DefinitionFile(Favorites() / "Pnq" / "Docs.Pnq"), Q(first));
    // The favourite's properties: the sheet on its definition.
    ASSERT_TRUE(Action("Showproperties1")->isEnabled());
    QString shownDefinition;
    ui.AnswerDialog([&](QDialog& d) {
        auto& sheet = static_cast<TPropertySheet&>(d);
        shownDefinition = sheet.ArchiveName;
        return int(QDialog::Rejected);
    });
    Action("Showproperties1")->trigger();
    EXPECT_EQ(shownDefinition, Q(second));
}

TEST_F(FileCommandsTest, PropertiesOfAnLhaArchiveOfferOnlyWhatLhaJobsHave)
{
    Open();
    // An archive that jlha made (the fixtures).
    const fs::path archive = root / "lha" / "Docs.lzh";
    fs::create_directories(archive.parent_path());
    fs::copy_file(fs::path(PARCELON_FIXTURES_DIR) / "lzh" / "level1.lzh", archive);
    MakeDefinition(archive);
    List(archive);
    std::vector<std::pair<std::string, bool>> enabled;
    ui.AnswerDialog([&](QDialog& d) {
        auto& sheet = static_cast<TPropertySheet&>(d);
        for (QWidget* w : std::initializer_list<QWidget*>{sheet.Compression, sheet.Ifldr, sheet.Hidden, sheet.move,
                                                          sheet.pwd, sheet.Multidisk, sheet.Erase, sheet.Include})
            enabled.emplace_back(w->objectName().toStdString(), w->isEnabled());
        return int(QDialog::Rejected);
    });
    window->Showproperties1Click();
    ASSERT_EQ(enabled.size(), 8u);
    for (size_t i = 0; i + 1 < enabled.size(); ++i)
        EXPECT_FALSE(enabled[i].second) << enabled[i].first;
    EXPECT_TRUE(enabled.back().second);  // what to include stays
}

TEST_F(FileCommandsTest, DeletingAFavouriteAsksAndSendsOnlyItsArchiveToTheTrash)
{
    Open();
    const fs::path kept = MakeZip(root / "one" / "Kept.zip");
    const fs::path gone = MakeZip(root / "two" / "Gone.zip");
    MakeFavourite(kept);
    MakeFavourite(gone);
    // A shortcut to what is no plain file (here a link to an archive) takes nothing with it.
    const fs::path real = MakeZip(root / "real" / "Real.zip");
    fs::create_symlink(real, root / "real" / "Alias.zip");
    fs::create_symlink(root / "real" / "Alias.zip", Favorites() / "Alias.LNK");

    window->FavoritClick();
    ASSERT_TRUE(ListedBecomes({"Alias.LNK", "Gone.LNK", "Kept.LNK"}));
    ASSERT_TRUE(Action("DFavorit")->isEnabled());
    // No selection: a beep only.
    Action("DFavorit")->trigger();
    EXPECT_EQ(ui.CallsOf(Kind::Beep).size(), 1u);

    Select({"Alias.LNK", "Gone.LNK", "Kept.LNK"});
    // One question per item in the order the list shows them: Yes for Alias and Gone, No for Kept.
    const QStringList order = window->FolderSelection(false);
    ASSERT_EQ(order.size(), 3);
    for (const QString& item : order)
        ui.AnswerMessage(item.endsWith("Kept.LNK") ? platform::mrNo : platform::mrYes);
    Action("DFavorit")->trigger();
    const auto questions = ui.CallsOf(Kind::Message);
    ASSERT_EQ(questions.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(questions[i].text,
                  "Do you want to remove \r" + order[i].chopped(4) + "\rfrom the Favorits area");
        EXPECT_EQ(questions[i].caption, "Parcelon");
        EXPECT_EQ(questions[i].icon, platform::MsgIcon::Question);
        EXPECT_EQ(questions[i].buttons, platform::mbYesNo);
    }

    // Yes: shortcut and definition gone, the archive in the trash (not deleted), a folder untouched.
    EXPECT_FALSE(fs::exists(fs::symlink_status(Favorites() / "Gone.LNK")));
    EXPECT_FALSE(fs::exists(Favorites() / "Pnq" / "Gone.Pnq"));
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_TRUE(fs::exists(TrashFiles() / "Gone.zip"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(Favorites() / "Alias.LNK")));
    EXPECT_TRUE(fs::is_symlink(root / "real" / "Alias.zip"));
    EXPECT_TRUE(fs::exists(real));
    // No: that favourite stays as it was.
    EXPECT_EQ(LinkTarget(Favorites() / "Kept.LNK"), Q(kept));
    EXPECT_TRUE(fs::exists(Favorites() / "Pnq" / "Kept.Pnq"));
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_TRUE(window->FavoritesView);

    // The last favourite removed: the view is left.
    ASSERT_TRUE(ListedBecomes({"Kept.LNK"}));
    Select({"Kept.LNK"});
    ui.AnswerMessage(platform::mrYes);
    Action("DFavorit")->trigger();
    EXPECT_TRUE(fs::exists(TrashFiles() / "Kept.zip"));
    EXPECT_FALSE(window->FavoritesView);
    EXPECT_EQ(window->windowTitle(), "Parcelnav");
}

TEST_F(FileCommandsTest, UpdateFavouritesClosesTheArchiveAndRunsTheHostsUpdate)
{
    Open();
    List(MakeZip(root / "one" / "a.zip"));
    std::vector<int> runs;
    window->OnZipItOn = [&](int mode) { runs.push_back(mode); };
    Action("UpdateFavorits1")->trigger();
    EXPECT_EQ(runs, std::vector<int>{3});
    EXPECT_EQ(window->Rows().rowCount(), 0);
    EXPECT_EQ(FilenamePanel(), "");
}

TEST_F(FileCommandsTest, SaveAsProposesTheNameAndMovesTheDefinitionWithTheArchive)
{
    Open();
    const struct {
        const char* from;
        const char* to;
        bool targetExists;
    } cases[] = {
        {"a/DOCS.ZIP", "a/Renamed.zip", false},   // another name, same folder
        {"a/Move.zip", "b/Move.zip", false},      // same name, another folder
        {"a/Both.zip", "b/Other.zip", false},     // both
        {"a/Over.zip", "b/Taken.zip", true},      // onto a file whose overwrite was confirmed
    };
    for (const auto& c : cases) {
        const fs::path from = MakeZip(root / c.from);
        const fs::path to = root / c.to;
        fs::create_directories(to.parent_path());
        if (c.targetExists)
            WriteFile(to, "the old file");
        const fs::path definition = MakeDefinition(from);
        List(from);
        ui.calls.clear();
        ui.AnswerFile(Q(to));
        Action("Saveas1")->trigger();
        const auto dialogs = ui.CallsOf(Kind::SaveFile);
        ASSERT_EQ(dialogs.size(), 1u) << c.from;
        EXPECT_EQ(dialogs[0].file.folder, Q(from.parent_path())) << c.from;
        EXPECT_TRUE(dialogs[0].file.overwritePrompt) << c.from;
        if (std::string(c.from) == "a/DOCS.ZIP") {
            // Proper case, without its extension, filtered on the old one.
            EXPECT_EQ(dialogs[0].file.fileName, "Docs");
            EXPECT_EQ(dialogs[0].file.defaultExt, "ZIP");
            EXPECT_EQ(dialogs[0].file.filter, "Archive|*ZIP");
        }
        EXPECT_FALSE(fs::exists(from)) << c.from;
        ASSERT_TRUE(fs::exists(to)) << c.from;
        EXPECT_EQ(test_support::RunShell("unzip -tqq " + test_support::Quote(to.string())), 0) << c.from;
        fs::path newDefinition = to;
        newDefinition.replace_extension(".Qdx");
        EXPECT_FALSE(fs::exists(definition)) << c.from;
        EXPECT_EQ(DefinitionFile(newDefinition), Q(to)) << c.from;
        // No numbered copy beside it: the confirmed name was replaced.
        EXPECT_FALSE(fs::exists(to.parent_path() / (to.stem().string() + " (2)" + to.extension().string())));
        // The recent list and the window follow the new name.
        EXPECT_EQ(window->MRUFileList(1)->Items().value(0), Q(to)) << c.from;
        EXPECT_FALSE(window->MRUFileList(1)->Items().contains(Q(from))) << c.from;
        EXPECT_EQ(FilenamePanel(), Q(to)) << c.from;
    }
}

TEST_F(FileCommandsTest, SaveAsOfAFavouriteRenamesItsShortcutAndDefinition)
{
    Open();
    const fs::path archive = MakeZip(root / "a" / "Fav.zip");
    MakeFavourite(archive);
    // Another favourite already has the new base name: this one takes a numbered name.
    const fs::path other = MakeZip(root / "c" / "New.zip");
    MakeFavourite(other);
    List(archive);
    const fs::path target = root / "b" / "New.zip";
    fs::create_directories(target.parent_path());
    ui.AnswerFile(Q(target));
    window->Saveas1Click();
    EXPECT_FALSE(fs::exists(fs::symlink_status(Favorites() / "Fav.LNK")));
    EXPECT_FALSE(fs::exists(Favorites() / "Pnq" / "Fav.Pnq"));
    EXPECT_EQ(LinkTarget(Favorites() / "New(2).LNK"), Q(target));
    EXPECT_EQ(DefinitionFile(Favorites() / "Pnq" / "New(2).Pnq"), Q(target));
    // The other favourite is as it was.
    EXPECT_EQ(LinkTarget(Favorites() / "New.LNK"), Q(other));
    EXPECT_EQ(DefinitionFile(Favorites() / "Pnq" / "New.Pnq"), Q(other));
    // Moved again under its own name: the shortcut keeps its name and follows.
    const fs::path again = root / "d" / "New.zip";
    fs::create_directories(again.parent_path());
    ui.AnswerFile(Q(again));
    window->Saveas1Click();
    EXPECT_EQ(LinkTarget(Favorites() / "New(2).LNK"), Q(again));
    EXPECT_EQ(DefinitionFile(Favorites() / "Pnq" / "New(2).Pnq"), Q(again));
}

TEST_F(FileCommandsTest, SaveAsThatCannotMoveChangesNothingAndSaysSo)
{
    Open();
    const fs::path archive = MakeZip(root / "a" / "Stay.zip");
    const fs::path definition = MakeDefinition(archive);
    List(archive);
    // Cancelled: nothing.
    ui.AnswerFile("");
    window->Saveas1Click();
    EXPECT_TRUE(fs::exists(archive));
    EXPECT_TRUE(ui.CallsOf(Kind::Message).empty());
    // Onto a folder: refused by the move, reported, everything as it was.
    fs::create_directories(root / "b" / "Dir.zip");
    ui.AnswerFile(Q(root / "b" / "Dir.zip"));
    window->Saveas1Click();
    const auto messages = ui.CallsOf(Kind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, Q(root / "b" / "Dir.zip") + "\rError writing to file");
    EXPECT_EQ(messages[0].icon, platform::MsgIcon::Error);
    EXPECT_TRUE(fs::exists(archive));
    EXPECT_EQ(DefinitionFile(definition), Q(archive));
    EXPECT_EQ(window->MRUFileList(1)->Items().value(0), Q(archive));
    EXPECT_EQ(FilenamePanel(), Q(archive));
}

TEST_F(FileCommandsTest, SaveAsAcrossFileSystemsCopiesThenRemoves)
{
    // A second file system: /dev/shm is a memory file system of its own on Linux.
    struct stat here {}, there {};
    ASSERT_EQ(::stat(root.c_str(), &here), 0);
    ASSERT_EQ(::stat("/dev/shm", &there), 0);
    ASSERT_NE(here.st_dev, there.st_dev) << "the test needs /dev/shm on another file system than " << root;
    std::optional<test_support::ScopedEnv> shm(std::in_place);
    shm->Set("TMPDIR", "/dev/shm");
    test_support::TempFolder elsewhere("parcelon-saveas");
    shm.reset();
    Open();
    const fs::path archive = MakeZip(root / "a" / "Far.zip");
    MakeDefinition(archive);
    List(archive);
    const fs::path target = elsewhere.path() / "Far.zip";
    ui.AnswerFile(Q(target));
    window->Saveas1Click();
    EXPECT_FALSE(fs::exists(archive));
    EXPECT_EQ(test_support::RunShell("unzip -tqq " + test_support::Quote(target.string())), 0);
    EXPECT_EQ(DefinitionFile(elsewhere.path() / "Far.Qdx"), Q(target));
    EXPECT_FALSE(fs::exists(root / "a" / "Far.Qdx"));
}

// ---- the folder list's commands ----

TEST_F(FileCommandsTest, CopyAndCutPutFilesOnTheClipboardAndPasteDeliversThem)
{
    Open();
    WriteFile(root / "src" / "one.txt", "1");
    WriteFile(root / "src" / "two.txt", "2");
    WriteFile(root / "dst" / "one.txt", "already here");
    window->SetTreeFolder(Q(root / "src"));
    ASSERT_TRUE(ListedBecomes({"one.txt", "two.txt"}));

    // Copy: the formats file managers read.
    Select({"one.txt", "two.txt"});
    Action("Paste")->trigger();  // the button "Copy selected items"
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    // (In the order the list shows them, which the model may not have sorted yet.)
    QStringList urls;
    for (const QUrl& url : data->urls())
        urls << url.toString();
    urls.sort();
    EXPECT_EQ(urls, (QStringList{QUrl::fromLocalFile(Q(root / "src" / "one.txt")).toString(),
                                 QUrl::fromLocalFile(Q(root / "src" / "two.txt")).toString()}));
    QList<QByteArray> gnome = data->data("x-special/gnome-copied-files").split('\n');
    ASSERT_EQ(gnome.size(), 3);
    EXPECT_EQ(gnome[0], "copy");
    std::sort(gnome.begin() + 1, gnome.end());
    EXPECT_EQ(gnome[1], QUrl::fromLocalFile(Q(root / "src" / "one.txt")).toEncoded());
    EXPECT_EQ(gnome[2], QUrl::fromLocalFile(Q(root / "src" / "two.txt")).toEncoded());
    // Paste into the tree's folder: a taken name gets a numbered one, nothing is replaced.
    window->SetTreeFolder(Q(root / "dst"));
    Action("PasteButton")->trigger();
    EXPECT_TRUE(fs::exists(root / "src" / "one.txt"));
    EXPECT_TRUE(fs::exists(root / "dst" / "two.txt"));
    EXPECT_TRUE(fs::exists(root / "dst" / "one (2).txt"));
    std::ifstream kept(root / "dst" / "one.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "already here");

    // Cut: the files move once; the clipboard is emptied after.
    window->SetTreeFolder(Q(root / "src"));
    ASSERT_TRUE(ListedBecomes({"one.txt", "two.txt"}));
    Select({"two.txt"});
    Action("Cut")->trigger();
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->data("x-special/gnome-copied-files").startsWith("cut\n"));
    fs::create_directories(root / "moved");
    window->SetTreeFolder(Q(root / "moved"));
    Action("PasteButton")->trigger();
    EXPECT_FALSE(fs::exists(root / "src" / "two.txt"));
    EXPECT_TRUE(fs::exists(root / "moved" / "two.txt"));
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData() &&
                 QGuiApplication::clipboard()->mimeData()->hasFormat("x-special/gnome-copied-files"));

    // Without a selection, copy takes the tree's folder.
    window->SetTreeFolder(Q(root / "dst"));
    FolderList()->clearSelection();
    window->CopyClick();
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->urls(), QList<QUrl>{QUrl::fromLocalFile(Q(root / "dst"))});
}

TEST_F(FileCommandsTest, DeleteAsksFirstUsesTheTrashAndRefusesWhatMustStay)
{
    Open();
    WriteFile(root / "del" / "keep.txt", "k");
    WriteFile(root / "del" / "bin.txt", "b");
    window->SetTreeFolder(Q(root / "del"));
    ASSERT_TRUE(ListedBecomes({"bin.txt", "keep.txt"}));

    // No: nothing happens.
    Select({"keep.txt"});
    ui.AnswerMessage(platform::mrNo);
    Action("Delit")->trigger();
    EXPECT_TRUE(fs::exists(root / "del" / "keep.txt"));
    ASSERT_EQ(ui.CallsOf(Kind::Message).size(), 1u);
    EXPECT_EQ(ui.CallsOf(Kind::Message)[0].caption, "Confirm Move to Trash");
    // Yes: into the trash.
    Select({"bin.txt"});
    ui.AnswerMessage(platform::mrYes);
    Action("Delit")->trigger();
    EXPECT_FALSE(fs::exists(root / "del" / "bin.txt"));
    EXPECT_TRUE(fs::exists(TrashFiles() / "bin.txt"));

    // The tree's folder when nothing is selected: the tree goes up to what is left.
    fs::create_directories(root / "del" / "sub" / "deeper");
    window->SetTreeFolder(Q(root / "del" / "sub"));
    FolderList()->clearSelection();
    ui.AnswerMessage(platform::mrYes);
    window->DelitClick();
    EXPECT_FALSE(fs::exists(root / "del" / "sub"));
    EXPECT_EQ(window->TreeFolder(), Q(root / "del"));

    // Refused: the root, the home folder and what holds it, the work folders.
    const platform::WorkFolders work = platform::WorkFolderPaths();
    for (const QString& refused : {QString("/"), QDir::homePath(), work.work, work.temp, work.favorites,
                                   Q(root / "home")}) {
        ui.calls.clear();
        window->SetTreeFolder(refused);
        FolderList()->clearSelection();
        window->DelitClick();
        const auto messages = ui.CallsOf(Kind::Message);
        ASSERT_EQ(messages.size(), 1u) << refused.toStdString();
        EXPECT_EQ(messages[0].text, refused + "\rError deleting file(s)");
        EXPECT_TRUE(QFileInfo(refused).isDir()) << refused.toStdString();
    }
}

TEST_F(FileCommandsTest, PropertiesFindAndRefresh)
{
    Open();
    WriteFile(root / "p" / "item.txt", "12345");
    window->SetTreeFolder(Q(root / "p"));
    ASSERT_TRUE(ListedBecomes({"item.txt"}));
    Select({"item.txt"});
    QString name, folder, size;
    ui.AnswerDialog([&](QDialog& d) {
        auto& form = static_cast<TItemPropertiesForm&>(d);
        name = form.Value("Name");
        folder = form.Value("Folder");
        size = form.Value("Size");
        return int(QDialog::Accepted);
    });
    Action("Property1")->trigger();
    ASSERT_EQ(ui.CallsOf(Kind::Dialog).size(), 1u);
    EXPECT_EQ(ui.CallsOf(Kind::Dialog)[0].caption, "Properties");
    EXPECT_EQ(name, "item.txt");
    EXPECT_EQ(folder, Q(root / "p"));
    EXPECT_EQ(size, QLocale().formattedDataSize(5));

    // Find: the tree's folder in the file manager.
    Action("Find1")->trigger();
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].kind, platform::RecordingLauncher::Kind::Open);
    EXPECT_EQ(launcher.calls[0].target, Q(root / "p"));

    // Refresh: what changed on disk is shown.
    WriteFile(root / "p" / "late.txt", "x");
    Action("Refresh1")->trigger();
    EXPECT_TRUE(ListedBecomes({"item.txt", "late.txt"}));
}

}  // namespace
