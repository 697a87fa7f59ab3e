// A Bh job through the BH writer. The folders are scanned once per include mask; a refresh or
// update works on a copy of the archive, since the writer keeps what a cancelled run wrote.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "engine/core/date_time.h"
#include "engine/core/dos_time.h"
#include "engine/core/file_identity.h"
#include "engine/core/shared_routines.h"
#include "engine/core/stored_name.h"
#include "engine/lister/arc_lister.h"
#include "operations/core/archive_names.h"
#include "operations/core/entry_name_index.h"
#include "operations/core/job_writer.h"
#include "operations/core/run_windows.h"
#include "operations/core/wait_cursor.h"
#include "operations/core/xb_string.h"
#include "operations/core/zip_result.h"
#include "operations/core/zipper.h"

namespace {


// The writer's own entry naming, for matching files with the entries they were stored as.
struct BhEntryNames : engine::TBlakHole {
    using TBlakHole::SetEntryName;
};

// The files the lines name, as the writer finds them: a line naming a file (or holding no "*" or
// "?") is that file; any other line is a mask of the plain files of its folder, hidden names left
// out, in name order.
std::vector<std::string> FilesOfLines(const std::vector<std::string>& lines)
{
    std::vector<std::string> files;
    for (const std::string& line : lines) {
        const std::string folder = engine::ExtractFilePath(line);
        const std::string spec = engine::ExtractFileName(line);
        struct stat st;
        if (spec.find_first_of("*?") == std::string::npos || ::stat(line.c_str(), &st) == 0) {
            files.push_back(line);
            continue;
        }
        std::vector<std::string> found;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name[0] != '.' && engine::MatchFileSpec(name, spec) && it->is_regular_file(ec))
                found.push_back(name);
        }
        std::sort(found.begin(), found.end());
        for (const std::string& name : found)
            files.push_back(folder + name);
    }
    return files;
}

// Whether two different files that the lines name would be stored under one name. The writer
// would keep the first and pass over the other without a word.
bool TwoFilesOfOneName(const std::vector<std::string>& lines, bool storeDirs)
{
    BhEntryNames names;
    names.StoreDirs = storeDirs;
    std::map<std::string, std::pair<dev_t, ino_t>> taken;
    for (const std::string& path : FilesOfLines(lines)) {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const auto file = std::make_pair(st.st_dev, st.st_ino);
        // As the entries come back: a Latin-1 name and the UTF-8 of its reading are one.
        const auto [at, added] = taken.emplace(
            engine::StoredNameOutput(names.SetEntryName(engine::ExtractFilePath(path), engine::ExtractFileName(path)),
                                     engine::NameCodePage::Cp437),
            file);
        if (!added && at->second != file)
            return true;
    }
    return false;
}

}  // namespace

class TBhWriter : public TJobWriter {
public:
    explicit TBhWriter(TZipper& z) : z_(z), bh_(z.Bh) {}

    void Reset() override
    {
        bh_.SetArchiveFile("");
        bh_.FileSpec.clear();
        bh_.ExactNames = false;
        bh_.Switch = engine::TSwitch::swAdd;
        bh_.Password.clear();
    }

    bool TakeArchive(const std::string& archive) override
    {
        try {
            bh_.SetArchiveFile(archive);
        } catch (const engine::E_RAISE&) {
            // "Invalid directory" has been shown through BhError.
        }
        return !bh_.GetArchiveFile().empty();
    }

    bool WorksOnCopy() const override { return true; }

    void Gather(const TJobDescription& job) override
    {
        bh_.StoreDirs = job.UsePaths;
        bh_.RecurseDirs = job.Recurse;
        bh_.ExactNames = false;
        bh_.Switch = engine::TSwitch::swAdd;
        z_.IncludeFilterOn = job.IncludeText != "*.*";
        z_.IncludeList = z_.IncludeFilterOn ? UpperJobWords(z_.FParse1, job.IncludeText) : std::vector<std::string>();
        z_.FolderAdded = false;
        bh_.FileSpec.clear();
        for (const std::string& path : job.Paths) {
            if (!IsDirectory(path)) {
                bh_.FileSpec.push_back(path);
                continue;
            }
            z_.FolderAdded = true;
            WaitCursor wait;
            for (const std::string& f :
                 ScanForJob(z_.Scan, path, job.Recurse, JobFileAge(job), z_.IncludeList, job.ExcludeText))
                bh_.FileSpec.push_back(f);
        }
        // The job's own archive is never one of its sources, whatever its spelling.
        std::erase_if(bh_.FileSpec, [&](const std::string& s) { return engine::SameFile(s, job.Archive); });
        sameName_ = TwoFilesOfOneName(bh_.FileSpec, bh_.StoreDirs);
    }

    void Write(const TJobDescription& job, TJobRun& run) override
    {
        (void)job;
        z_.bhFailures_ = 0;
        if (sameName_) {
            // Refused as a Zip job is: one of the two would be missing from the archive.
            FreeStatusform();
            ShowZipResult(ziplib::zrSameName, run.archive);
            run.result = -1;
            return;
        }
        const bool viewer = z_.Viewer();
        const bool viewerListsFirst = viewer && bh_.FileSpec.empty() && run.kind != 1 && run.existed;
        if (viewer && run.kind == 1) {
            FreeStatusform();
            run.result = 0;
            run.completed = true;
            return;
        }
        try {
            bh_.SetArchiveFile(run.work);
        } catch (const engine::E_RAISE&) {
        }
        bh_.ArchiveStamp = run.stamp;
        bh_.NewArchiveMode = run.newMode;
        if (viewerListsFirst)
            ListOwnEntries(run.archive);
        // The writer never replaces an entry it holds: a refresh or update first takes out the
        // entries whose files are newer (on the copy the run works on), and a refresh keeps only those.
        if (!viewer && run.onCopy && !bh_.GetArchiveFile().empty())
            PrepareRefresh(run.kind == 1);
        bool tookNothing = bh_.FileSpec.empty();
        if (!bh_.GetArchiveFile().empty() && !bh_.FileSpec.empty() && z_.bhFailures_ == 0) {
            // Every line is a file the folder scans found, so the writer searches no sub-folders.
            bh_.RecurseDirs = false;
            // The entries that give way are gone already: a file meets only its own spelling.
            bh_.ExactNames = true;
            z_.bhNothing_ = false;
            bh_.ProcessArchive();
            bh_.ExactNames = false;
            tookNothing = z_.bhNothing_;
        }
        run.stamp = *bh_.ArchiveStamp;
        bh_.ArchiveStamp.reset();
        bh_.NewArchiveMode.reset();
        try {
            bh_.SetArchiveFile(run.existed && !run.replacing ? run.archive : std::string());
        } catch (const engine::E_RAISE&) {
        }
        FreeStatusform();
        run.completed = z_.bhFailures_ == 0 && !z_.cancelled_;
        run.result = run.completed ? 0 : -1;
        // Without a written archive an add took nothing; a refresh or update took nothing when it
        // had nothing to give the writer or the writer found nothing to do.
        run.nothingAdded =
            run.completed && (run.replacing || !run.existed ? !EntryExists(run.work) : tookNothing && !viewer);
    }

    int Delete(const TJobDescription& job, const std::vector<std::string>& names, engine::FileStamp& stamp) override
    {
        bh_.StoreDirs = job.UsePaths;
        bh_.RecurseDirs = job.Recurse;
        bh_.FileSpec = names;
        bh_.ExactNames = job.ExactDelete;
        z_.bhFailures_ = 0;
        z_.bhNothing_ = names.empty();
        if (!names.empty()) {
            // The writer leaves the archive as it is when no entry has those names: the stamp
            // then stays the one it was given.
            const engine::FileStamp before = stamp;
            bh_.Switch = engine::TSwitch::swDelete;
            bh_.ArchiveStamp = stamp;
            bh_.ProcessArchive();
            stamp = *bh_.ArchiveStamp;
            bh_.ArchiveStamp.reset();
            bh_.Switch = engine::TSwitch::swAdd;
            if (before.exists && stamp == before)
                z_.bhNothing_ = true;
        }
        if (z_.bhFailures_ == 0 && z_.bhNothing_)
            ShowZipResult(ziplib::zrNothingToDo, job.Archive);
        return z_.bhFailures_ == 0 && !z_.bhNothing_ ? 0 : -1;
    }

    void Cancel() override { bh_.Cancel = true; }

private:
    void ListOwnEntries(const std::string& archive);
    void PrepareRefresh(bool refresh);

    TZipper& z_;
    engine::TBlakHole& bh_;
    bool sameName_ = false;  // two of the gathered files would have one stored name
};

// Parcelpeek brings the archive's own entries up to date from the files beside it. The writer's
// listing (the controller's BhRead takes each name) confines a stored name to a relative path,
// without the search folder in front, and that path is looked for in the archive's folder only:
// not in the current folder, and never where an absolute or ".." name would lead.
void TBhWriter::ListOwnEntries(const std::string& archive)
{
    const std::string folder =
        engine::AddBackslash(std::filesystem::absolute(archive).lexically_normal().parent_path().string());
    const bool storeDirs = bh_.StoreDirs;
    bh_.StoreDirs = false;
    try {
        bh_.ListArchive();
    } catch (const engine::E_RAISE&) {
        // A name cut short has been shown through BhError, and the run writes nothing.
    }
    bh_.StoreDirs = storeDirs;
    for (std::string& line : bh_.FileSpec)
        line = folder + line;
    // An entry whose folder is not beside the archive has no file to give, as one whose file is
    // missing: it stays as it is instead of ending the run.
    std::erase_if(bh_.FileSpec,
                  [](const std::string& line) { return !engine::IsFolder(engine::ExtractFilePath(line)); });
}

void TBhWriter::PrepareRefresh(bool refresh)
{
    struct Entry {
        std::string name;  // as listed (the name it is extracted under), "/" separated
        long long seconds;
    };
    std::vector<Entry> entries;
    engine::TArcLister lister;
    lister.FileSpec = "*.*";
    lister.OnRead = [&](engine::TAwkMain*, int) {
        entries.push_back({engine::ConvertSlashes(lister.OutputName), engine::DateTimeToUnixLocal(lister.FileDate)});
    };
    try {
        lister.SetArchiveFile(bh_.GetArchiveFile());
        lister.ListArchive();
    } catch (const std::exception&) {
    }
    // The entry a file was stored as: the same spelling first (the first of several, as the
    // writer finds it); one of another letter case only when the archive holds none of its
    // spelling and no file of the job is spelt as that entry ("NOTES.TXT" brought up to date
    // from notes.txt), so that "Notes.txt" and "notes.txt" stay two entries. Indexed once: a search per file made the job entries x files.
    EntryNameIndex index;
    {
        std::vector<std::string> stored;
        stored.reserve(entries.size());
        for (const Entry& e : entries)
            stored.push_back(e.name);
        index.Build(stored, EntryNameIndex::Repeated::First);
    }
    BhEntryNames names;
    names.StoreDirs = bh_.StoreDirs;
    // Masks are opened here: a refresh or update looks at each file a mask reaches.
    const std::vector<std::string> files = FilesOfLines(bh_.FileSpec);
    std::vector<std::string> stored;
    stored.reserve(files.size());
    // Compared as listed: the writer's stored bytes read as the archive is read.
    for (const std::string& file : files)
        stored.push_back(engine::ConvertSlashes(engine::StoredNameOutput(
            names.SetEntryName(engine::ExtractFilePath(file), engine::ExtractFileName(file)), engine::NameCodePage::Cp437)));
    index.SetSources(stored);
    std::vector<std::string> keep;
    // The stored names of the entries that give way, each once however many lines reach it.
    std::set<std::string> outdated;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& line = files[i];
        const int at = index.Find(stored[i]);
        struct stat st;
        if (::stat(line.c_str(), &st) != 0)
            continue;
        const long long seconds = engine::DosDateTimeToUnix(engine::UnixToDosDateTime(st.st_mtime));
        const bool newer = at >= 0 && seconds > entries[static_cast<size_t>(at)].seconds;
        if (newer)
            outdated.insert(entries[static_cast<size_t>(at)].name);
        if (at < 0 ? !refresh : newer)
            keep.push_back(line);
    }
    const bool everyEntry = std::all_of(entries.begin(), entries.end(),
                                        [&](const Entry& e) { return outdated.count(e.name) != 0; });
    if (!outdated.empty() && everyEntry) {
        // Every entry gives way: the run writes the archive anew (the writer keeps no empty one).
        const std::string work = bh_.GetArchiveFile();
        ::unlink(work.c_str());
        bh_.ArchiveStamp = engine::FileStamp{};
        bh_.SetArchiveFile(work);
    } else if (!outdated.empty()) {
        // Exactly those entries: a stored name is no mask, and names differ by case.
        bh_.FileSpec.assign(outdated.begin(), outdated.end());
        bh_.ExactNames = true;
        bh_.Switch = engine::TSwitch::swDelete;
        bh_.ProcessArchive();
        bh_.Switch = engine::TSwitch::swAdd;
        bh_.ExactNames = false;
    }
    bh_.FileSpec = keep;
}

std::unique_ptr<TJobWriter> MakeBhWriter(TZipper& zipper) { return std::make_unique<TBhWriter>(zipper); }
