// Definition files and favourites of TZipper: the definition found by SetArchive, writing a
// definition, favourites shortcuts, rebuilding an archive from its definition, and keeping the
// definition in step after jobs and deletes.
#include <sys/stat.h>

#include <QFile>

#include <algorithm>
#include <filesystem>

#include "engine/core/shared_routines.h"
#include "operations/core/archive_names.h"
#include "operations/core/definition_beside.h"
#include "operations/core/job_archive.h"
#include "operations/core/job_definition.h"
#include "operations/core/password_scramble.h"
#include "operations/core/xb_string.h"
#include "operations/core/zipper.h"
#include "platform/core/atomic_file.h"
#include "platform/core/ini_file.h"
#include "platform/core/ui_service.h"
#include "platform/core/work_folders.h"

namespace {

using platform::TIniFile;

bool ExistsFollowingLinks(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}



// The text of a new INI file, exactly as the INI class writes keys into an empty file one by
// one (sections apart by a blank line), composed at once: a definition may hold thousands of
// File keys.
class IniText {
public:
    void Section(const std::string& name)
    {
        if (!text_.empty())
            text_ += "\n";
        text_ += "[" + name + "]\n";
    }
    void Key(const std::string& key, const std::string& value) { text_ += key + "=" + value + "\n"; }
    void Key(const std::string& key, int value) { Key(key, std::to_string(value)); }
    void Bool(const std::string& key, bool value) { Key(key, value ? "1" : "0"); }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A definition that is no file to read (a pipe, a device, far too large) is left as it is, and
// said so: the job itself has run.
bool RefusedDefinition(const TIniFile& ini)
{
    if (!ini.Refused())
        return false;
    platform::Ui().MessageBox(nullptr, "Parcelon", ini.FileName() + "\rThe definition file cannot be read, it was not updated",
                              platform::MsgIcon::Error, platform::mbOK);
    return true;
}

// Upper-cased, with "/" for every separator: stored names and paths compared as the system did.
std::string Key(const std::string& s) { return Upper(engine::ConvertSlashes(s)); }

}  // namespace

// ---- the definition of the job's archive ----

std::string TZipper::ShortcutNameOf(const std::string& archive) const
{
    return FavoriteShortcutName(FavoritesFolder(), archive);
}

std::string TZipper::FavoriteDefinitionOf(const std::string& archive) const
{
    std::string loaded;
    if (!ShortcutPointsTo(AbsolutePath(archive), loaded, ShortcutNameOf(archive)))
        return {};
    return FavoriteDefinitionName(FavoritesFolder(), loaded);
}

void TZipper::DetectDefinition()
{
    const std::string beside = FindDefinitionBeside(ArchiveName);
    DefinitionBeside = !beside.empty();
    FavoriteJob = false;
    if (DefinitionBeside) {
        DefinitionPath = beside;
        return;
    }
    const std::string favourite = FavoriteDefinitionOf(ArchiveName);
    if (!favourite.empty()) {
        FavoriteJob = true;
        DefinitionPath = favourite;
    }
}

void TZipper::WriteDefinition(bool favourite)
{
    if (!ExistsFollowingLinks(ArchiveName))
        return;
    std::string name = AbsolutePath(ArchiveName);
    if (engine::ExtractFileName(name).find('.') == std::string::npos)
        name += DefinitionSuffix(job_.Format);
    std::string definition;
    if (favourite) {
        definition = FavoriteDefinitionOf(name);
        if (definition.empty())
            definition = FavoriteDefinitionName(FavoritesFolder(), ShortcutNameOf(name));
        platform::MakePrivateFolder(Q(engine::ExtractFilePath(definition)));
    } else {
        definition = DefinitionFileBeside(name);
    }
    // A value with a line break would add keys of its own: such a definition is not written.
    if (HasLineBreak(name) || HasLineBreak(IncludeText) || HasLineBreak(ExcludeText) || HasLineBreak(ModifiedSince) ||
        std::any_of(AddedPaths.begin(), AddedPaths.end(), HasLineBreak))
        return;

    IniText ini;
    ini.Section("Location");
    ini.Key("File", SlashesToBackslashes(name));
    ini.Key("Type", job_.Format == JobFormat::None ? "Bh" : FormatName());
    ini.Section("Contents");
    ini.Key("Count", static_cast<int>(AddedPaths.size()));
    for (size_t i = 0; i < AddedPaths.size(); ++i)
        ini.Key("File" + std::to_string(i), SlashesToBackslashes(AddedPaths[i]));
    ini.Key("Include", IncludeText);
    ini.Key("Exclude", ExcludeText);
    ini.Key("Modified", ModifiedSince);
    ini.Section("HowTo");
    if (!Password.empty())
        ini.Key("Pwd", ScramblePassword(Password));
    const TDefinitionHowTo howTo = DefinitionHowToOf(job_);
    ini.Key("Rate", howTo.Rate);
    ini.Bool("FullName", howTo.FullName);
    ini.Bool("Folder", howTo.Folder);
    ini.Bool("Recurse", howTo.Recurse);
    ini.Bool("Hidden", howTo.Hidden);
    ini.Bool("Move", howTo.Move);
    ini.Section("Update");
    ini.Key("Mode", UpdateMode);
    ini.Key("Frequency", UpdateFrequency);

    // The definition is replaced as a whole; it may hold a password, so it is private.
    QFile::remove(Q(definition));
    platform::WriteFileAtomically(Q(definition), QByteArray::fromStdString(ini.Text()), 0600);
    MakeFilePrivate(definition);
}

void TZipper::AddToFavorites()
{
    std::string name = AbsolutePath(ArchiveName);
    if (engine::ExtractFileName(name).find('.') == std::string::npos)
        name += FavoriteSuffix(job_.Format);
    const std::string shortcut = ShortcutNameOf(name);
    std::string loaded;
    // An archive that already has a shortcut (plain or numbered) gets no second one.
    if (!ShortcutPointsTo(name, loaded, shortcut)) {
        platform::MakePrivateFolder(Q(FavoritesFolder()));
        PBShellLink1.Clear();
        PBShellLink1.FileName = Q(UniqueShortcutName(shortcut));
        PBShellLink1.Target = Q(SlashesToBackslashes(name));
        PBShellLink1.WorkingDir = Q(engine::AddBackslash(FavoritesFolder()));
        PBShellLink1.Save();
    }
    WriteDefinition(true);
}

// ---- rebuilding ----

int TZipper::Rebuild(const std::string& name, int kind)
{
    if (RefuseNested())
        return -1;
    auto refuse = [] {
        platform::Ui().MessageBox(nullptr, "Parcelon", "File log not available\rfile can not be rebuild",
                                  platform::MsgIcon::Error, platform::mbOK);
    };
    const bool given = IsDefinitionFile(name);
    const std::string definition = given ? FindDerivedName(name) : FindDefinitionBeside(name);
    if (definition.empty() || !ExistsFollowingLinks(definition)) {
        refuse();
        return 102;
    }
    TJobDescription job;
    if (ReadDefinition(definition, job) != DefinitionRead::Ok) {
        refuse();
        return 102;
    }
    const std::string named = job.Archive;

    // A definition rebuilds its own archive only: the one beside it under its base name. Only the
    // definitions of our own favourites folder may name an archive elsewhere. Folders are compared
    // as the kernel resolves them, and the job is given that same resolved name: a link and ".."
    // in the name never carry the job out of the folder the check saw.
    const std::string archive = ResolvedArchivePath(named);
    const std::string own = ResolvedArchivePath(definition);
    const std::string pnq = ResolvedArchivePath(FavoritesFolder() + "/Pnq");
    const bool ours = !own.empty() && !pnq.empty() && engine::ExtractFilePath(own) == engine::AddBackslash(pnq);
    const bool beside = IsArchiveOfDefinition(own, archive);
    if (archive.empty() || (!beside && !ours) || job.Format == JobFormat::None) {
        refuse();
        return -1;
    }
    // An existing file that is not an archive of that kind is never replaced.
    if (RefusedAsArchive(archive, JobFormatName(job.Format)) != 0) {
        refuse();
        return -1;
    }

    job.Archive = archive;
    const bool quietBefore = Quiet;
    if (given)
        Quiet = true;
    if (job.MoveFiles)
        job.MoveFiles = platform::Ui().MessageBox(nullptr, "Parcelon",
                                                  "Delete the files after adding them to " + Q(archive) + " ?",
                                                  platform::MsgIcon::Question, platform::mbYesNo,
                                                  platform::mbNo) == platform::mrYes;
    SetUpJob(job);
    Execute(kind);
    Quiet = quietBefore;
    return JobResult;
}

// ---- keeping the definition in step ----

void TZipper::UpdateDefinitionAfterJob()
{
    if (!DefinitionBeside && !FavoriteJob)
        return;
    if (DefinitionPath.empty() || !ExistsFollowingLinks(DefinitionPath))
        return;
    TIniFile ini(Q(DefinitionPath));
    if (RefusedDefinition(ini))
        return;
    ini.BeginUpdate();
    int count = DefinitionFileCount(ini);
    std::vector<std::string> stored = ReadDefinition(ini).Paths;
    for (std::string& v : stored)
        v = Key(v);
    // Entries taken from the Temp folder (a paste) are no part of how the archive is made.
    const std::string temp = engine::AddBackslash(AbsolutePath(TempFolder()));
    for (const std::string& path : AddedPaths) {
        if (HasLineBreak(path) || std::find(stored.begin(), stored.end(), Key(path)) != stored.end())
            continue;
        const std::string full = AbsolutePath(path);
        if (Upper(full).rfind(Upper(temp), 0) == 0)
            continue;
        ini.WriteInteger("Contents", "Count", count + 1);
        ini.WriteString("Contents", "File" + QString::number(count), Q(SlashesToBackslashes(path)));
        ++count;
        stored.push_back(Key(path));
        if (IsDirectory(path))
            ini.WriteBool("HowTo", "Recurse", true);
    }
    ini.EndUpdate();
    if (ini.ValueExists("HowTo", "Pwd"))
        MakeFilePrivate(DefinitionPath);
}

void TZipper::UpdateDefinitionAfterDelete(const std::vector<std::string>& deleted)
{
    if (DefinitionPath.empty() || !ExistsFollowingLinks(DefinitionPath))
        return;
    TIniFile ini(Q(DefinitionPath));
    if (RefusedDefinition(ini))
        return;
    ini.BeginUpdate();
    const TJobDescription recorded = ReadDefinition(ini);
    std::vector<std::string> stored = recorded.Paths;
    const size_t before = stored.size();
    std::string exclude = recorded.ExcludeText;
    const std::string& modified = recorded.ModifiedSince;
    std::vector<std::string> includeWords;
    for (const QString& w : QString::fromStdString(recorded.IncludeText).split(' ', Qt::SkipEmptyParts))
        includeWords.push_back(w.toStdString());  // not a path
    for (const std::string& name : deleted) {
        const std::string d = Key(name);
        // The stored path that the entry came from: the path without its leading separator.
        int at = -1;
        for (size_t i = 0; i < stored.size(); ++i) {
            std::string k = Key(stored[i]);
            while (!k.empty() && k.front() == '/')
                k.erase(0, 1);
            if (k == d)
                at = static_cast<int>(i);
        }
        if (at >= 0) {
            stored.erase(stored.begin() + at);
            continue;
        }
        // Any other entry is kept out of later runs by name, and leaves the include words.
        exclude += " " + engine::ConvertSlashes(name);
        std::erase_if(includeWords, [&](const std::string& w) {
            const std::string k = Key(w);
            return k == d || (k.size() > d.size() && k.compare(k.size() - d.size() - 1, std::string::npos, "/" + d) == 0);
        });
    }
    std::string include;
    for (const std::string& w : includeWords)
        include += (include.empty() ? "" : " ") + w;
    if (stored.size() != before) {
        ini.EraseSection("Contents");
        ini.WriteInteger("Contents", "Count", static_cast<int>(stored.size()));
        for (size_t i = 0; i < stored.size(); ++i)
            ini.WriteString("Contents", "File" + QString::number(i), Q(stored[i]));
    }
    if (!HasLineBreak(exclude)) {
        ini.WriteString("Contents", "Include", Q(include));
        ini.WriteString("Contents", "Exclude", Q(exclude));
        ini.WriteString("Contents", "Modified", Q(modified));
    }
    ini.EndUpdate();
    if (ini.ValueExists("HowTo", "Pwd"))
        MakeFilePrivate(DefinitionPath);
}
