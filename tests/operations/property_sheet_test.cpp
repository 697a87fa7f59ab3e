// The definition property sheet over definition files beside an archive and of favourites.
#include "operations/forms/property_sheet.h"

#include "operations/core/password_scramble.h"
#include "operations/core/zipper.h"
#include "platform/core/ini_file.h"
#include "platform/core/work_folders.h"

#include "dialog_test_env.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using platform::TIniFile;

// A controller for the favourites look-ups, installed as the program's one.
struct ZipperInstalled {
    // Saves the global Zipper pointer and points it at this local controller, putting the old
    // pointer back in the destructor, so an instance must outlive any sheet that does favourites
    // look-ups through it.
    TZipper zipper;
    // The member initialiser runs before the constructor body replaces Zipper, so previous holds
    // the pointer that was installed before this object.
    TZipper* previous = Zipper;
    ZipperInstalled() { Zipper = &zipper; }
    ~ZipperInstalled() { Zipper = previous; }
};

// Writes the archive's definition with the Qdx extension into the archive's folder and returns its
// path. The password is stored scrambled. The Update section holds keys the sheet does not show
// for such a definition, so the saving test can check what happens to them.
std::string BesideDefinition(DialogTestEnv& env)
{
    return env.Write("data/Docs.Qdx",
                     "[Location]\nFile=" + env.Path("data/Docs.lzh") +
                         "\nType=Lha\n\n[Contents]\nCount=2\nFile0=/src/a.txt\nFile1=/src/b\nInclude=*.txt\n"
                         "Exclude=.bak\nModified=02/03/04\n\n[HowTo]\nPwd=" +
                         ScramblePassword("secret") +
                         "\nRate=3\nFullName=1\nFolder=0\nRecurse=1\nHidden=0\nMove=0\n\n[Update]\nMode=2\n"
                         "Frequency=1\nLastUpdate=03/04/05\nNextUpdate=04/05/06\n");
}

// Returns the permission bits only; st starts zeroed, so a path that stat cannot read gives 0.
unsigned PermissionsOf(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

// A definition beside the archive loads as a non-favourite: every field comes from the file, the
// unscrambled password is shown masked, and the update controls stay disabled or hidden.
TEST(PropertySheet, ShowsTheDefinitionBesideTheArchive)
{
    DialogTestEnv env;
    const std::string definition = BesideDefinition(env);
    env.Write("data/Docs.lzh", "archive");
    TPropertySheet sheet;
    // ArchiveName is set before show(), and Loaded() is already expected to be true right after
    // show().
    sheet.ArchiveName = env.QPath("data/Docs.lzh");
    sheet.show();
    ASSERT_TRUE(sheet.Loaded());
    EXPECT_FALSE(sheet.IsFavorite());
    EXPECT_EQ(sheet.DefinitionPath().toStdString(), definition);
    EXPECT_EQ(sheet.windowTitle(), "Property");
    EXPECT_EQ(sheet.Edit1->text(), env.QPath("data/Docs.lzh"));
    ASSERT_EQ(sheet.Selection->topLevelItemCount(), 2);
    EXPECT_EQ(sheet.Selection->topLevelItem(1)->text(0), "/src/b");
    EXPECT_EQ(sheet.Include->text(), "*.txt");
    EXPECT_EQ(sheet.Exclude->text(), ".bak");
    EXPECT_EQ(sheet.Modified->text(), "02/03/04");
    EXPECT_EQ(sheet.Compression->value(), 3);
    // Label7 mirrors the compression slider's value as text.
    EXPECT_EQ(sheet.Label7->text(), "3");
    EXPECT_TRUE(sheet.IFld->isChecked());
    EXPECT_TRUE(sheet.RFLD->isChecked());
    EXPECT_FALSE(sheet.Ifldr->isChecked());
    EXPECT_EQ(sheet.pwd->text(), "secret");
    EXPECT_EQ(sheet.pwd->echoMode(), QLineEdit::Password);
    EXPECT_EQ(sheet.ModeItems->checkedId(), 2);
    EXPECT_FALSE(sheet.Update->isEnabled());
    EXPECT_TRUE(sheet.Lastupdate->isHidden());
    EXPECT_TRUE(sheet.Cancel->isDefault());
}

TEST(PropertySheet, SavingWritesWhatItShowsAndKeepsWhatItDoesNotShow)
{
    DialogTestEnv env;
    const std::string definition = BesideDefinition(env);
    ::chmod(definition.c_str(), 0644);
    env.Write("data/Docs.lzh", "archive");
    TPropertySheet sheet;
    sheet.ArchiveName = env.QPath("data/Docs.lzh");
    sheet.show();
    sheet.Compression->setValue(8);
    EXPECT_EQ(sheet.Label7->text(), "8");
    sheet.Exclude->setText(".bak .tmp");
    sheet.Selection->topLevelItem(0)->setText(0, "/src/c.txt");
    sheet.ModeItems->button(1)->setChecked(true);
    // Clicking Ok writes the sheet back to the same definition file and closes with mrOk.
    sheet.Ok->click();
    EXPECT_EQ(sheet.result(), platform::mrOk);

    const TIniFile ini(QString::fromStdString(definition));
    EXPECT_EQ(ini.ReadString("Location", "Type", ""), "Lha");
    EXPECT_EQ(ini.ReadString("HowTo", "Rate", ""), "8");
    EXPECT_EQ(ini.ReadString("Contents", "Exclude", ""), ".bak .tmp");
    EXPECT_EQ(ini.ReadString("Contents", "File0", ""), "/src/c.txt");
    // Count stays 2 because only the text of an existing entry changed.
    EXPECT_EQ(ini.ReadInteger("Contents", "Count", 0), 2);
    // The password is written back scrambled, and unscrambling it must give the original text.
    EXPECT_EQ(UnscramblePassword(ini.ReadString("HowTo", "Pwd", "").toStdString()), "secret");
    EXPECT_EQ(ini.ReadInteger("Update", "Mode", -1), 1);
    // Not shown for a definition beside its archive: kept as they were.
    EXPECT_EQ(ini.ReadString("Update", "Frequency", ""), "1");
    EXPECT_EQ(ini.ReadString("Update", "LastUpdate", ""), "03/04/05");
    // NextUpdate was in the file before the save and is absent afterwards, while Frequency and
    // LastUpdate are kept.
    EXPECT_FALSE(ini.ValueExists("Update", "NextUpdate"));
    // The file holding the scrambled password ends up readable and writable by its owner only.
    EXPECT_EQ(PermissionsOf(definition), 0600u);
    // No file with this suffix is left beside the definition once the save is done.
    EXPECT_FALSE(fs::exists(definition + ".parcelon-tmp"));
}

TEST(PropertySheet, AFailedLoadSavesNothing)
{
    DialogTestEnv env;
    // Rate holds a word instead of a number, so loading fails; Ok must then leave the file byte
    // for byte as it was written.
    const std::string text = "[Location]\nFile=x\n[HowTo]\nRate=fast\n";
    const std::string definition = env.Write("data/Docs.Qdx", text);
    env.Write("data/Docs.zip", "archive");
    TPropertySheet sheet;
    sheet.ArchiveName = env.QPath("data/Docs.zip");
    sheet.show();
    EXPECT_FALSE(sheet.Loaded());
    sheet.Ok->click();
    std::ifstream in(definition);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
}

// archive is the file the sheet opens, link is the symlink standing for its favourite, and
// definition is that favourite's Pnq file.
struct Favourite {
    std::string archive, link, definition;
};

// A favourite of data/Docs.zip, and the favourite of another archive of the same base name.
Favourite MakeFavourites(DialogTestEnv& env)
{
    const platform::WorkFolders work = platform::WorkFolderPaths();
    // pnq is the Pnq folder inside favorites, so creating it also creates the folder the links go
    // into.
    fs::create_directories(work.pnq.toStdString());
    const std::string favourites = work.favorites.toStdString();
    const std::string other = env.Write("other/Docs.zip", "other archive");
    // The other archive takes the unnumbered Docs.LNK, so the favourite for data/Docs.zip sits at
    // Docs(2).LNK and its definition shares that numbered base name.
    fs::create_symlink(other, favourites + "/Docs.LNK");
    env.Write("home/windows/ParcelonFolder/Favorits/Pnq/Docs.Pnq", "[Location]\nFile=" + other + "\n");
    const std::string archive = env.Write("data/Docs.zip", "archive");
    fs::create_symlink(archive, favourites + "/Docs(2).LNK");
    const std::string definition = favourites + "/Pnq/Docs(2).Pnq";
    env.Write("home/windows/ParcelonFolder/Favorits/Pnq/Docs(2).Pnq",
              "[Location]\nFile=" + archive + "\nType=Zip\n[Contents]\nCount=1\nFile0=/src\n[HowTo]\nRate=6\n"
              "[Update]\nMode=1\nFrequency=2\nLastUpdate=01/02/03\n");
    return {archive, favourites + "/Docs(2).LNK", definition};
}

// The sheet must pick the shortcut whose target is this archive, not the first one with the base
// name, and load the numbered definition as a favourite.
TEST(PropertySheet, AFavouriteIsFoundByItsOwnShortcut)
{
    DialogTestEnv env;
    ZipperInstalled zipper;
    const Favourite fav = MakeFavourites(env);
    TPropertySheet sheet;
    sheet.ArchiveName = QString::fromStdString(fav.archive);
    sheet.show();
    ASSERT_TRUE(sheet.Loaded());
    EXPECT_TRUE(sheet.IsFavorite());
    EXPECT_EQ(sheet.DefinitionPath().toStdString(), fav.definition);
    EXPECT_TRUE(sheet.Update->isEnabled());
    EXPECT_FALSE(sheet.Lastupdate->isHidden());
    // Checked ids follow the file directly: Frequency=2 checks update button 2 and Mode=1 checks
    // mode button 1.
    EXPECT_EQ(sheet.UpdateItems->checkedId(), 2);
    EXPECT_EQ(sheet.ModeItems->checkedId(), 1);
    EXPECT_EQ(sheet.Lastupdate->text(), "01/02/03");

    sheet.UpdateItems->button(3)->setChecked(true);
    sheet.Ok->click();
    const TIniFile ini(QString::fromStdString(fav.definition));
    // The chosen frequency id is written as Frequency, and LastUpdate is kept as loaded.
    EXPECT_EQ(ini.ReadInteger("Update", "Frequency", 0), 3);
    EXPECT_EQ(ini.ReadString("Update", "LastUpdate", ""), "01/02/03");
}

TEST(PropertySheet, DiscardingAFavouriteRemovesOnlyItsDefinitionAndItsLink)
{
    // One pass declines and one confirms; each pass builds its own environment and favourites.
    for (const int answer : {platform::mrNo, platform::mrYes}) {
        DialogTestEnv env;
        ZipperInstalled zipper;
        const Favourite fav = MakeFavourites(env);
        TPropertySheet sheet;
        sheet.ArchiveName = QString::fromStdString(fav.archive);
        sheet.show();
        // Update button 0 makes Ok ask, in one Yes/No information message, whether to discard the
        // favourite.
        sheet.UpdateItems->button(0)->setChecked(true);
        // The answer is queued before the click so the scripted message box returns it.
        env.ui.AnswerMessage(answer);
        sheet.Ok->click();
        const auto asked = env.ui.CallsOf(platform::ScriptedUiService::Kind::Message);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].text, "Do you want to discard this file from Favorits");
        EXPECT_EQ(asked[0].caption, "Parcelon");
        EXPECT_EQ(asked[0].icon, platform::MsgIcon::Information);
        EXPECT_EQ(asked[0].buttons, platform::mbYesNo);
        const bool gone = answer == platform::mrYes;
        EXPECT_EQ(fs::exists(fav.definition), !gone);
        EXPECT_EQ(fs::is_symlink(fav.link), !gone);
        // The archive, the other favourite's link and its definition stay in every case.
        EXPECT_TRUE(fs::exists(fav.archive));
        EXPECT_TRUE(fs::is_symlink(platform::WorkFolderPaths().favorites.toStdString() + "/Docs.LNK"));
        EXPECT_TRUE(fs::exists(platform::WorkFolderPaths().pnq.toStdString() + "/Docs.Pnq"));
        // After a refusal the file still holds the old Frequency, so the sheet did not save
        // either.
        if (!gone) {
            const TIniFile ini(QString::fromStdString(fav.definition));
            EXPECT_EQ(ini.ReadInteger("Update", "Frequency", 0), 2);  // nothing written
        }
    }
}

// DisableZipOnlyOptions is called without loading anything and must disable each listed widget
// while IFld and RFLD stay enabled; a failure prints the widget's object name.
TEST(PropertySheet, ZipOnlyOptionsAreDisabledForLha)
{
    DialogTestEnv env;
    TPropertySheet sheet;
    sheet.DisableZipOnlyOptions();
    for (QWidget* w : std::initializer_list<QWidget*>{sheet.Label5, sheet.Compression, sheet.Label7, sheet.Ifldr,
                                                      sheet.Hidden, sheet.move, sheet.Label8, sheet.pwd,
                                                      sheet.Multidisk, sheet.Erase})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(sheet.IFld->isEnabled());
    EXPECT_TRUE(sheet.RFLD->isEnabled());
}

}  // namespace
