// Definition files and favourites: the exact text written, private files for passwords, the
// names by base name, rebuilding, the maintenance after jobs and deletes, numbered favourites,
// and definitions that point at files they do not describe.
#include <filesystem>
#include <map>

#include "operations/core/archive_names.h"
#include "operations/core/password_scramble.h"
#include "operations/core/unzipper.h"
#include "platform/core/ini_file.h"
#include "platform/core/work_folders.h"
#include "zipper_fixture.h"

namespace {

namespace fs = std::filesystem;

// Fixture helpers over the shared controller z, for tests that read definition files and
// favourites back from disk.
class Definitions : public ZipperTest {
protected:
    // The favourites folder the controller uses for its shortcuts and for the Pnq definitions kept
    // under it.
    std::string Favorites() const { return platform::WorkFolderPaths().favorites.toStdString(); }
    std::string TempFolder() const { return platform::WorkFolderPaths().temp.toStdString(); }
    // Returns only the permission bits, or 0 when stat fails, so a missing file also fails a check
    // for 0600.
    static unsigned ModeOf(const std::string& path)
    {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
    }
    std::string Ini(const std::string& file, const char* section, const char* key)
    {
        return platform::TIniFile(QString::fromStdString(file)).ReadString(section, key, "<none>").toStdString();
    }
    // Builds a Zip of the given paths as an add job (kind 0) and stops the test on any nonzero
    // result. The controller keeps that job's settings, and callers then run WriteDefinition or
    // AddToFavorites on it.
    void MakeZip(const std::string& archive, const std::vector<std::string>& paths)
    {
        z.SetFormat("Zip");
        z.ResetJob();
        for (const std::string& p : paths)
            z.AddPath(p);
        z.SetArchive(archive);
        z.Execute(0);
        ASSERT_EQ(z.JobResult, 0);
    }
};

TEST_F(Definitions, WrittenInTheirOrderPrivateWithAPasswordAndRebuiltFromIt)
{
    Write("src/a.txt", "alpha");
    Write("one.txt", "one");
    const std::string archive = P("Docs.zip");
    z.SetFormat("Zip");
    z.ResetJob();
    z.SetCompression(9);
    z.SetModifiedSince("06/01/24");
    z.SetInclude("*.txt");
    z.SetExclude("*.bak");
    z.AddPath(P("src"));
    z.AddPath(P("one.txt"));
    z.SetPassword("pw");
    z.SetUpdateMode(2);
    z.SetUpdateFrequency(3);
    z.SetArchive(archive);
    z.Execute(0);
    ASSERT_EQ(z.JobResult, 0);
    z.WriteDefinition(false);
    const std::string definition = P("Docs.Qdx");
    // The whole text is pinned: the Location, Contents, HowTo and Update sections in that order.
    // The date is kept as given, and the password is stored only in scrambled form. FullName and
    // Recurse are 1 although this job never set them, so those are the defaults after ResetJob.
    EXPECT_EQ(Read(definition), "[Location]\nFile=" + archive + "\nType=Zip\n\n[Contents]\nCount=2\nFile0=" + P("src") +
                                    "\nFile1=" + P("one.txt") +
                                    "\nInclude=*.txt\nExclude=*.bak\nModified=06/01/24\n\n[HowTo]\nPwd=" +
                                    ScramblePassword("pw") +
                                    "\nRate=9\nFullName=1\nFolder=0\nRecurse=1\nHidden=0\nMove=0\n\n[Update]\nMode=2\n"
                                    "Frequency=3\n");
    // The definition holds the password, so it must be readable by its owner alone.
    EXPECT_EQ(ModeOf(definition), 0600u);

    // Rebuilt from the definition: the same files, encrypted with the password it keeps.
    fs::remove(archive);
    // Rebuild is given the archive's name, not the definition's, and finds the definition beside
    // it.
    EXPECT_EQ(z.Rebuild(archive, 0), 0);
    std::string out;
    // The right password tests clean and a wrong one fails, which shows the rebuilt entries are
    // encrypted.
    EXPECT_EQ(Sh("unzip -P pw -t Docs.zip", &out), 0) << out;
    EXPECT_NE(Sh("unzip -P other -t Docs.zip", &out), 0);
    EXPECT_EQ(Sh("unzip -Z1 Docs.zip | sort", &out), 0);
    // Entries keep their full source paths without the leading slash. Sorting makes the check
    // independent of archive order.
    EXPECT_EQ(out, P("one.txt").substr(1) + "\n" + P("src/a.txt").substr(1) + "\n");
    // The write after the rebuild must keep the file's 0600 mode.
    EXPECT_EQ(ModeOf(definition), 0600u) << "still private after the maintenance";
}

// The same source folder is packed once as Lha and once as Bh.
TEST_F(Definitions, LhaAndBhDefinitionsKeepNoRateAndTheirOwnOptions)
{
    Write("src/a.txt", "alpha");
    for (const char* format : {"Lha", "Bh"}) {
        SCOPED_TRACE(format);
        z.SetFormat(format);
        z.ResetJob();
        z.SetUsePaths(false);
        z.SetRecurse(false);
        z.AddPath(P("src"));
        z.SetPassword("ignored");
        z.SetArchive(P(std::string("k.") + format));
        z.Execute(0);
        ASSERT_EQ(z.JobResult, 0);
        z.WriteDefinition(false);
        // Both formats give the same base name, k.Qdx, so each pass removes it at the end and the
        // next pass starts without one.
        const std::string def = P("k.Qdx");
        EXPECT_EQ(Ini(def, "Location", "Type"), format);
        EXPECT_EQ(Ini(def, "Location", "File"), z.ArchiveName);
        // These formats store no rate, so the definition writes 0 whatever the controller holds.
        EXPECT_EQ(Ini(def, "HowTo", "Rate"), "0");
        EXPECT_EQ(Ini(def, "HowTo", "FullName"), "0");
        EXPECT_EQ(Ini(def, "HowTo", "Recurse"), "0");
        // The password is still written, scrambled, although the archive made with it is not
        // encrypted.
        EXPECT_EQ(Ini(def, "HowTo", "Pwd"), ScramblePassword("ignored"));
        EXPECT_EQ(ModeOf(def), 0600u);
        // The archive itself is not encrypted.
        std::string out;
        EXPECT_EQ(Sh(std::string(ARCPROBE) + " test '" + z.ArchiveName + "'", &out), 0) << out;
        fs::remove(def);
    }
}

TEST_F(Definitions, NamesEndAtTheLastDotAndOldFirstDotNamesAreStillFound)
{
    // A folder whose name holds a dot, to check that only the file name's last dot counts.
    fs::create_directories(P("Version 1.2"));
    const struct {
        const char* archive;
        const char* beside;
    } cases[] = {{"Docs.zip", "Docs.Qdx"}, {"Version 1.2/Docs.zip", "Version 1.2/Docs.Qdx"},
                 {"Data.2001.zip", "Data.2001.Qdx"}, {"NoDot", "NoDot.Qdx"}};
    // "Data.2001.zip" becomes "Data.2001.Qdx": the extension after the last dot is replaced. A
    // name with no dot gets ".Qdx" appended.
    for (const auto& c : cases)
        EXPECT_EQ(DefinitionFileBeside(P(c.archive)), P(c.beside)) << c.archive;

    // Only the first-dot name Data.Qdx exists here, and SetArchive still finds it for
    // Data.2001.zip.
    Write("Data.Qdx", "[Location]\nFile=x\n");
    z.SetFormat("Zip");
    z.ResetJob();
    z.SetArchive(P("Data.2001.zip"));
    EXPECT_TRUE(z.DefinitionBeside);
    EXPECT_EQ(z.DefinitionPath, P("Data.Qdx"));
    Write("Data.2001.qdx", "[Location]\nFile=y\n");
    z.SetArchive(P("Data.2001.zip"));
    // Once both exist, the last-dot name wins even though it is spelled with a lower-case
    // extension.
    EXPECT_EQ(z.DefinitionPath, P("Data.2001.qdx")) << "the last-dot name, in any letter case, comes first";
}

TEST_F(Definitions, JobsAddTheirNewPathsButNothingFromTheTempFolder)
{
    Write("src/a.txt", "a");
    Write("other/b.txt", "b");
    const std::string archive = P("m.zip");
    MakeZip(archive, {P("src")});
    z.WriteDefinition(false);
    fs::create_directories(TempFolder());
    const std::string pasted = TempFolder() + "/pasted.txt";
    // Write takes a path relative to the test's folder, so the prefix is cut off. This requires
    // the Temp folder to lie inside that folder.
    Write(pasted.substr(P("").size()), "p");

    z.SetFormat("Zip");
    z.ResetJob();
    z.AddPath(P("src"));
    z.AddPath(P("other"));
    z.AddPath(pasted);
    z.SetArchive(archive);
    EXPECT_TRUE(z.DefinitionBeside);
    // An update job (kind 2) with a definition beside it merges its paths into that definition.
    // Count 2 means src was not repeated and the Temp folder file was not added.
    z.Execute(2);
    ASSERT_EQ(z.JobResult, 0);
    const std::string def = P("m.Qdx");
    EXPECT_EQ(Ini(def, "Contents", "Count"), "2");
    EXPECT_EQ(Ini(def, "Contents", "File1"), P("other"));
    EXPECT_EQ(Ini(def, "HowTo", "Recurse"), "1");

    // A quiet job (the scheduler) leaves the definition alone.
    Write("third.txt", "3");
    z.ResetJob();
    z.SetQuiet(true);
    z.AddPath(P("third.txt"));
    z.SetArchive(archive);
    // With SetQuiet the job still runs, but Count stays 2, so third.txt never reaches the
    // definition.
    z.Execute(2);
    z.SetQuiet(false);
    EXPECT_EQ(Ini(def, "Contents", "Count"), "2");
}

TEST_F(Definitions, DeletesDropTheirFileKeysOrExcludeTheEntry)
{
    Write("src/a.txt", "a");
    Write("src/b.txt", "b");
    Write("c.txt", "c");
    const std::string archive = P("d.zip");
    MakeZip(archive, {P("c.txt"), P("src")});
    // The Include mask is set after the archive is made, so only the written definition holds it.
    z.SetInclude("*.txt");
    z.WriteDefinition(false);
    z.SetFormat("Zip");
    z.ResetJob();
    z.SetArchive(archive);
    // Entry names have no leading slash, hence substr(1) on the full paths.
    z.AddDeleteNames({P("c.txt").substr(1), P("src/b.txt").substr(1)});
    z.DeleteEntries();
    ASSERT_EQ(z.JobResult, 0);
    const std::string def = P("d.Qdx");
    // Deleting c.txt, which was named whole, drops its File key. Deleting b.txt, which was reached
    // through the src folder, becomes an Exclude of its entry name instead. Modified is reset to
    // the earliest DOS date.
    EXPECT_EQ(Ini(def, "Contents", "Count"), "1");
    EXPECT_EQ(Ini(def, "Contents", "File0"), P("src"));
    EXPECT_EQ(Ini(def, "Contents", "Exclude"), P("src/b.txt").substr(1));
    EXPECT_EQ(Ini(def, "Contents", "Modified"), "01/01/80");
    // The next rebuild leaves the deleted entry out.
    EXPECT_EQ(z.Rebuild(archive, 0), 0);
    std::string out;
    Sh("unzip -Z1 d.zip", &out);
    EXPECT_EQ(out, P("src/a.txt").substr(1) + "\n");
}

TEST_F(Definitions, FavouritesAreNumberedAndEachKeepsItsOwnDefinition)
{
    Write("x/a.txt", "a");
    Write("y/b.txt", "b");
    MakeZip(P("x/Docs.zip"), {P("x/a.txt")});
    z.AddToFavorites();
    MakeZip(P("y/Docs.zip"), {P("y/b.txt")});
    z.AddToFavorites();
    // A second add for the same archive reuses its shortcut; the check below confirms no
    // Docs(3).LNK appears.
    z.AddToFavorites();  // again: no third shortcut
    const std::string fav = Favorites();
    // Two archives with the same base name get Docs and Docs(2). Each shortcut is a symlink, and
    // each has its own Pnq definition under the Pnq subfolder.
    EXPECT_EQ(fs::read_symlink(fav + "/Docs.LNK").string(), P("x/Docs.zip"));
    EXPECT_EQ(fs::read_symlink(fav + "/Docs(2).LNK").string(), P("y/Docs.zip"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(fav + "/Docs(3).LNK")));
    EXPECT_EQ(Ini(fav + "/Pnq/Docs.Pnq", "Location", "File"), P("x/Docs.zip"));
    EXPECT_EQ(Ini(fav + "/Pnq/Docs(2).Pnq", "Location", "File"), P("y/Docs.zip"));

    z.SetFormat("Zip");
    z.ResetJob();
    z.SetArchive(P("y/Docs.zip"));
    // SetArchive looks the archive up among the favourites: its definition then is the Pnq file,
    // not one beside the archive.
    EXPECT_TRUE(z.FavoriteJob);
    EXPECT_FALSE(z.DefinitionBeside);
    EXPECT_EQ(z.DefinitionPath, fav + "/Pnq/Docs(2).Pnq");
    // A favourite's definition given by name is rebuilt quietly.
    ui.calls.clear();
    fs::remove(P("y/Docs.zip"));
    EXPECT_EQ(z.Rebuild(fav + "/Pnq/Docs(2).Pnq", 0), 0);
    EXPECT_TRUE(fs::exists(P("y/Docs.zip")));
    EXPECT_FALSE(SawSuccess());

    TUnzipper u;
    u.ArchiveName = P("x/Docs.zip");
    EXPECT_TRUE(u.IsFavorite());
    // IsFavorite also leaves the matching shortcut's file name in PBShellLink1.
    EXPECT_EQ(u.PBShellLink1.FileName.toStdString(), fav + "/Docs.LNK");
    u.ArchiveName = P("z/Docs.zip");
    EXPECT_FALSE(u.IsFavorite());
    // The new link takes the next free number, 3, after Docs and Docs(2).
    u.MakeFavoriteLink();
    EXPECT_EQ(fs::read_symlink(fav + "/Docs(3).LNK").string(), P("z/Docs.zip"));
}

TEST_F(Definitions, ADefinitionRebuildsOnlyItsOwnArchive)
{
    Write("victim/notes.txt", "precious");
    Write("src/a.txt", "a");
    const std::string victim = P("victim/notes.txt");
    // From a download: a definition naming a file elsewhere, and one beside a file that is no archive.
    Write("dl/evil.Qdx", "[Location]\nFile=" + victim + "\nType=Zip\n[Contents]\nCount=1\nFile0=" + P("src") + "\n");
    Write("victim/notes.Qdx", "[Location]\nFile=" + victim + "\nType=Zip\n[Contents]\nCount=1\nFile0=" + P("src") + "\n");
    Write("dl/evil.Pnq", "[Location]\nFile=" + victim + "\nType=Zip\n[Contents]\nCount=1\nFile0=" + P("src") + "\n");
    for (const char* def : {"dl/evil.Qdx", "victim/notes.Qdx", "dl/evil.Pnq"}) {
        ui.calls.clear();
        // Each refusal returns -1 with the same message, and leaves the named file neither
        // overwritten nor moved to the trash.
        EXPECT_EQ(z.Rebuild(P(def), 0), -1) << def;
        EXPECT_TRUE(SawMessage("File log not available\rfile can not be rebuild")) << def;
    }
    EXPECT_EQ(Read(victim), "precious");
    EXPECT_FALSE(fs::exists(Trash() + "/notes.txt"));

    ui.calls.clear();
    // A plain archive name with no definition anywhere gives 102 rather than -1.
    EXPECT_EQ(z.Rebuild(P("nothing.zip"), 0), 102);
    EXPECT_TRUE(SawMessage("File log not available\rfile can not be rebuild"));
}

// Names differ by case: a definition rebuilds the archive of its own spelling; one whose name
// differs in letter case only is its archive only when none of its spelling is there.
TEST_F(Definitions, ADefinitionRebuildsTheArchiveOfItsOwnSpelling)
{
    Write("src/b.txt", "b");
    const struct {
        const char* what;
        std::vector<const char*> archives;  // in the folder before, each made by zip
        const char* definition;
        const char* named;                  // the archive the definition names
        bool rebuilt;
    } cases[] = {
        {"its own spelling", {"a.zip"}, "a.Qdx", "a.zip", true},
        {"its own base name, another extension case", {"a.zip"}, "a.Qdx", "a.ZIP", true},
        {"another case beside its own", {"a.zip", "A.ZIP"}, "a.Qdx", "A.ZIP", false},
        {"another case of a new name beside its own", {"a.zip"}, "a.Qdx", "A.zip", false},
        {"another case of a new name, extension too, beside its own", {"a.zip"}, "a.Qdx", "A.ZIP", false},
        {"another case alone", {"A.ZIP"}, "a.Qdx", "A.ZIP", true},
        {"another case where its own is of another kind", {"a.lzh"}, "a.Qdx", "A.ZIP", true},
        {"the other definition's own", {"a.zip", "A.ZIP"}, "A.Qdx", "A.ZIP", true},
        {"another base name", {"a.zip", "b.zip"}, "a.Qdx", "b.zip", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(P("D"));
        fs::create_directories(P("D"));
        std::map<std::string, std::string> before;
        for (const char* a : c.archives) {
            // zip -z reads the archive comment from stdin, so each archive carries its own name.
            // Archives whose names differ only in case therefore differ in bytes, and the
            // comparison below can tell them apart.
            ASSERT_EQ(Sh(std::string("cd src && echo ") + a + " | zip -q -z ../D/" + a + " b.txt"), 0);
            before[a] = Read(P(std::string("D/") + a));
        }
        Write(std::string("D/") + c.definition, "[Location]\nFile=" + P(std::string("D/") + c.named) +
                                                      "\nType=Zip\n[Contents]\nCount=1\nFile0=" + P("src/b.txt") +
                                                      "\n");
        ui.calls.clear();
        const int result = z.Rebuild(P(std::string("D/") + c.definition), 0);
        if (c.rebuilt) {
            EXPECT_EQ(result, 0);
            std::string out;
            EXPECT_EQ(Sh(std::string("unzip -Z1 'D/") + c.named + "'", &out), 0) << out;
            EXPECT_EQ(out, "b.txt\n");
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_TRUE(SawMessage("File log not available\rfile can not be rebuild"));
            // When the rebuild is refused, the named archive may exist only if it was there
            // before; the refusal must not create it.
            EXPECT_FALSE(fs::exists(P(std::string("D/") + c.named)) && before.count(c.named) == 0);
        }
        // Every other archive in the folder stays as it was.
        for (const auto& [name, bytes] : before)
            if (!c.rebuilt || name != c.named) {
                EXPECT_TRUE(Read(P("D/" + name)) == bytes) << name;
            }
    }
}

// "sub/.." beside a definition is its own folder only when sub is a real folder: through a link
// it is the folder the link leads out of, whose archive is never the definition's to rebuild.
TEST_F(Definitions, ALinkAndDotDotNeverCarryARebuildOutOfItsFolder)
{
    Write("src/a.txt", "a");
    Write("src/b.txt", "b");
    // D/sub is a symlink to else/inner, so "D/sub/.." on disk is the folder else, whose a.zip is
    // not D's own.
    ASSERT_EQ(Sh("mkdir -p else/inner D/plain && ln -s ../else/inner D/sub && "
                 "cd src && zip -q ../else/a.zip a.txt && zip -q ../D/a.zip a.txt"),
              0);
    const std::string elsewhere = Read(P("else/a.zip")), own = Read(P("D/a.zip"));
    const std::string rest = "\nType=Zip\n[Contents]\nCount=1\nFile0=" + P("src/b.txt") + "\n";

    Write("D/a.Qdx", "[Location]\nFile=" + P("D/sub/../a.zip") + rest);
    EXPECT_NE(z.Rebuild(P("D/a.Qdx"), 0), 0);
    EXPECT_EQ(Read(P("else/a.zip")), elsewhere);
    EXPECT_EQ(Read(P("D/a.zip")), own);
    // grep -q exits 1 when find prints nothing, so a 1 means no .Trash folder was made anywhere
    // under the test's folder.
    EXPECT_EQ(Sh("find . -name '.Trash*' | grep -q ."), 1) << "no trash of its own beside the job";

    // Through a real folder the name is the definition's own archive, rebuilt under its clean
    // name; the old archive reaches the home trash.
    Write("D/a.Qdx", "[Location]\nFile=" + P("D/plain/../a.zip") + rest);
    EXPECT_EQ(z.Rebuild(P("D/a.Qdx"), 0), 0);
    // The accepted name is stored in its canonical form, without the "plain/.." part.
    EXPECT_EQ(z.ArchiveName, fs::canonical(P("D")).string() + "/a.zip");
    EXPECT_EQ(Read(P("else/a.zip")), elsewhere);
    EXPECT_EQ(Read(Trash() + "/a.zip"), own);
    std::string list;
    EXPECT_EQ(Sh("unzip -Z1 D/a.zip", &list), 0);
    EXPECT_EQ(list, "b.txt\n");
}

TEST_F(Definitions, MoveIsAskedForAndABrokenRateGivesTheDefault)
{
    Write("src/a.txt", std::string(20000, 'a'));
    // "fast" is no number, and Move=1 asks whether to remove the sources.
    Write("r.Qdx", "[Location]\nFile=" + P("r.zip") + "\nType=Zip\n[Contents]\nCount=1\nFile0=" + P("src/a.txt") +
                       "\n[HowTo]\nRate=fast\nMove=1\n");
    // No: the source stays.
    EXPECT_EQ(z.Rebuild(P("r.zip"), 0), 0);
    EXPECT_TRUE(fs::exists(P("src/a.txt")));
    bool asked = false;
    for (const auto& c : Messages())
        asked = asked || c.buttons == platform::mbYesNo;
    EXPECT_TRUE(asked);
    std::string out;
    Sh("zipinfo -v r.zip", &out);
    // The bad Rate falls back to the default level, which zipinfo reports as normal deflation.
    EXPECT_NE(out.find("compression sub-type (deflation):               normal"), std::string::npos) << out;
    // Yes: the source goes once the archive holds it.
    ui.AnswerMessage(platform::mrYes);
    EXPECT_EQ(z.Rebuild(P("r.zip"), 0), 0);
    EXPECT_FALSE(fs::exists(P("src/a.txt")));
    EXPECT_EQ(Sh("unzip -t r.zip", &out), 0);
}

TEST_F(Definitions, DeleteCopiesGoToTheTrashOrWaitInTheTempFolderForAPaste)
{
    Write("src/a.txt", "a-data");
    Write("src/b.txt", "b-data");
    const std::string archive = P("c.zip");
    z.SetFormat("Zip");
    z.ResetJob();
    z.SetUsePaths(false);
    z.AddPath(P("src"));
    z.SetArchive(archive);
    z.Execute(0);
    ASSERT_EQ(z.JobResult, 0);
    fs::create_directories(TempFolder());
    // A file of the user's with the same name as the entry waits in the Temp folder beforehand; a
    // plain delete must neither overwrite nor move it.
    Write(TempFolder().substr(P("").size()) + "/a.txt", "the user's own");
    TUnzipper u;
    u.SetArchive(archive);
    // A listing controller with overwrite mode 1, which the delete must give back unchanged.
    u.SetOverwriteMode(1);

    z.ResetJob();
    z.SetArchive(archive);
    z.AddDeleteNames({"a.txt"});
    z.DeleteEntries();
    EXPECT_EQ(z.JobResult, 0);
    EXPECT_EQ(Read(Trash() + "/a.txt"), "a-data");
    EXPECT_EQ(Read(TempFolder() + "/a.txt"), "the user's own");
    EXPECT_EQ(u.OverwriteMode, 1) << "the listing controller's mode is given back";

    // A cut: the copy waits in the Temp folder, and the entry goes only because it is there.
    z.ResetJob();
    z.SetArchive(archive);
    z.AddDeleteNames({"b.txt", "missing.txt"});
    // With SkipRecycleCopies, the entry's copy goes to the Temp folder instead of the trash.
    // missing.txt names no entry and must not stop b.txt from going. The flag is cleared straight
    // after the call so that later deletes in this fixture use the trash again.
    z.SkipRecycleCopies = true;
    z.DeleteEntries();
    z.SkipRecycleCopies = false;
    EXPECT_EQ(Read(TempFolder() + "/b.txt"), "b-data");
    std::string out;
    // unzip exits nonzero on an archive with no entries, which shows that b.txt went after its
    // copy was made.
    EXPECT_NE(Sh("unzip -Z1 c.zip", &out), 0) << "the archive is now empty: " << out;
}

TEST_F(Definitions, DeleteCopiesAreOfTheNamedEntriesNotOfSameNamedOnesElsewhere)
{
    // Three entries named a.txt in different folders, plus the folder entries that zip -r adds.
    ASSERT_EQ(Sh("mkdir -p d/sub d/other && echo top > d/a.txt && echo sub > d/sub/a.txt && "
                 "echo other > d/other/a.txt && echo bee > d/b.txt && cd d && zip -q -r ../x.zip a.txt sub other b.txt"),
              0);
    const std::string archive = P("x.zip");
    fs::create_directories(TempFolder());
    TUnzipper u;
    u.SetArchive(archive);
    // A row chosen earlier in the window, of the same file name as the entry that goes next.
    u.SelectEntries(3, "a.txt");
    // The listing controller's selection is saved, to check that the delete puts it back.
    const std::vector<std::string> chosen = u.ExtractSpecs;

    // A cut of sub/a.txt: its own copy waits for the paste, not the chosen row's or another's.
    z.SetFormat("Zip");
    z.ResetJob();
    z.SetArchive(archive);
    z.AddDeleteNames({"sub/a.txt"});
    z.SkipRecycleCopies = true;
    z.DeleteEntries();
    z.SkipRecycleCopies = false;
    EXPECT_EQ(z.JobResult, 0);
    // The copy must hold the contents of sub/a.txt, not those of the top-level or other a.txt.
    EXPECT_EQ(Read(TempFolder() + "/a.txt"), "sub\n");
    std::string out;
    Sh("unzip -Z1 x.zip", &out);
    EXPECT_EQ(out, "a.txt\nsub/\nother/\nother/a.txt\nb.txt\n");
    EXPECT_EQ(u.ExtractSpecs, chosen) << "the window's selection is given back";

    // A plain delete: exactly one copy, of that entry, goes to the trash.
    z.ResetJob();
    z.SetArchive(archive);
    z.AddDeleteNames({"other/a.txt"});
    z.DeleteEntries();
    EXPECT_EQ(z.JobResult, 0);
    size_t copies = 0;
    for (const auto& e : fs::directory_iterator(Trash()))
        copies += e.path().filename().string().rfind("a.txt", 0) == 0;
    EXPECT_EQ(copies, 1u);
    EXPECT_EQ(Read(Trash() + "/a.txt"), "other\n");
    Sh("unzip -Z1 x.zip", &out);
    EXPECT_EQ(out, "a.txt\nsub/\nother/\nb.txt\n");
}

}  // namespace
