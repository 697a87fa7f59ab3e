// A Lha job through the LHA writer. Its include, exclude and date filters are applied file by
// file as the writer asks (TZipper::LHACheckFile).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "engine/core/dos_time.h"
#include "engine/core/file_identity.h"
#include "engine/core/replace_file.h"
#include "engine/core/shared_routines.h"
#include "operations/core/archive_names.h"
#include "operations/core/job_archive.h"
#include "operations/core/job_writer.h"
#include "operations/core/run_windows.h"
#include "operations/core/wait_cursor.h"
#include "operations/core/xb_string.h"
#include "operations/core/zip_result.h"
#include "operations/core/zipper.h"
#include "platform/core/ui_service.h"

namespace {

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = 0; !from.empty() && (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

class TLhaWriter : public TJobWriter {
public:
    explicit TLhaWriter(TZipper& z) : z_(z), lha_(z.LHA) {}

    void Reset() override
    {
        lha_.FilesToProcess.clear();
        lha_.CompressionMethod = engine::TCompLHAMethod::colh1;
        lha_.ArchiveType = engine::TCompLHAArchiveType::caLHARC;
        lha_.ForceUpperCase = false;  // names are stored as they are spelt on disk
        lha_.Password.clear();
    }

    bool TakeArchive(const std::string& archive) override
    {
        lha_.ArchiveName = archive;
        return true;
    }

    void Gather(const TJobDescription& job) override
    {
        lha_.StorePath = job.UsePaths;
        // The filters the file check applies.
        z_.IncludeFilterOn = job.IncludeText != "*.*";
        z_.IncludeList = z_.IncludeFilterOn ? UpperJobWords(z_.FParse1, job.IncludeText) : std::vector<std::string>();
        z_.ExcludeFilterOn = !job.ExcludeText.empty();
        z_.ExcludeList = z_.ExcludeFilterOn ? UpperJobWords(z_.FParse1, job.ExcludeText) : std::vector<std::string>();
        z_.exactDelete_ = false;
        lha_.FilesToProcess.clear();
        for (const std::string& path : job.Paths) {
            if (!IsDirectory(path)) {
                lha_.FilesToProcess.push_back(path);
                continue;
            }
            WaitCursor wait;
            for (const std::string& f : ScanForJob(z_.Scan, path, job.Recurse, -1, {}, {}))
                lha_.FilesToProcess.push_back(f);
        }
        // The job's own archive is never one of its sources, whatever its spelling.
        std::erase_if(lha_.FilesToProcess, [&](const std::string& s) { return engine::SameFile(s, job.Archive); });
    }

    void Write(const TJobDescription& job, TJobRun& run) override
    {
        lha_.ArchiveName = run.work;
        lha_.ArchiveStamp = run.stamp;
        lha_.NewArchiveMode = run.newMode;
        z_.lhaEntries_.Clear();
        std::string failure;
        try {
            if (TwoFilesOfOneName())
                throw engine::ECompLHADuplicateName(engine::lha_text::kSameName);
            if (z_.cancelled_)
                throw engine::ECompLHAOperationAborted(engine::lha_text::kCancelled);
            if (run.kind == 1 || run.kind == 2) {
                lha_.ScanArchive();
                z_.lhaEntries_.Build(lha_.EntryNames, EntryNameIndex::Repeated::Last);
                // A file's own entry is never another file's by case.
                std::vector<std::string> sources;
                for (const std::string& source : lha_.ExpandMasks(lha_.FilesToProcess))
                    sources.push_back(lha_.StoredNameOf(source));
                z_.lhaEntries_.SetSources(sources);
            }
            lha_.CompressFiles();
            run.result = 0;
            run.completed = !z_.cancelled_;
            // A run that took no file: the writer left an existing archive as it was; a new one
            // holds nothing but its end mark.
            run.nothingAdded = run.completed && lha_.ProcessedFiles.empty();
            // Only the file this run made goes, never one someone else put at the name.
            if (run.nothingAdded && (run.replacing || !run.existed) && lha_.ArchiveStamp->exists &&
                engine::RemoveIfStamp(run.work, *lha_.ArchiveStamp) == 0)
                lha_.ArchiveStamp = engine::FileStamp{};
        } catch (const std::exception& e) {
            run.result = -1;
            if (!z_.cancelled_)
                failure = e.what();
        }
        lha_.ArchiveName = job.Archive;
        run.stamp = *lha_.ArchiveStamp;
        lha_.ArchiveStamp.reset();
        lha_.NewArchiveMode.reset();
        FreeStatusform();
        if (!run.completed && run.result == 0)
            run.result = -1;
        // A cancel is the user's own doing; any other failure says what went wrong, under the
        // archive's own name (never the hidden work file's), unless someone else's file now has
        // the archive's name (the controller says so).
        if (!failure.empty() && run.work != run.archive)
            failure = ReplaceAll(failure, run.work, run.archive);
        if (!failure.empty() && !z_.ArchiveChanged())
            platform::Ui().MessageBox(nullptr, "Parcelon", QString::fromLocal8Bit(failure.c_str()),
                                      platform::MsgIcon::Error, platform::mbOK);
    }

    int Delete(const TJobDescription& job, const std::vector<std::string>& names, engine::FileStamp& stamp) override
    {
        lha_.ArchiveName = job.Archive;
        lha_.ArchiveStamp = stamp;
        struct Back {
            engine::TCompLHA& lha;
            engine::FileStamp& stamp;
            ~Back()
            {
                stamp = *lha.ArchiveStamp;
                lha.ArchiveStamp.reset();
            }
        } back{lha_, stamp};
        lha_.StorePath = job.UsePaths;
        lha_.FilesToProcess = names;
        z_.exactDelete_ = job.ExactDelete;
        z_.exactNames_ = names;
        int result = 0;
        try {
            if (!names.empty())
                lha_.DeleteFiles();
            if (names.empty() || lha_.ProcessedFiles.empty()) {
                // As a Zip delete says: no entry of those names.
                result = -1;
                ShowZipResult(ziplib::zrNothingToDo, job.Archive);
            } else if (IsLhaEndMarkOnly(job.Archive) && engine::RemoveIfStamp(job.Archive, *lha_.ArchiveStamp) == 0) {
                // No entry left: as a Zip delete, no archive without entries stays behind.
                lha_.ArchiveStamp = engine::FileStamp{};
            }
        } catch (const std::exception& e) {
            result = -1;
            if (!z_.ArchiveChanged())
                platform::Ui().MessageBox(nullptr, "Parcelon", QString::fromLocal8Bit(e.what()), platform::MsgIcon::Error,
                                      platform::mbOK);
        }
        return result;
    }

    void Cancel() override { lha_.Cancel = true; }

private:
    // Whether two different files that the job's filters let through would be stored under one
    // name. Asked before anything is written and, as a Zip job asks it, whether or not a refresh
    // or update would take the files: the file check answers for its filters alone.
    bool TwoFilesOfOneName()
    {
        const int kind = z_.JobKind;
        z_.JobKind = 0;
        std::map<std::string, std::pair<dev_t, ino_t>> taken;
        bool clash = false;
        for (const std::string& source : lha_.ExpandMasks(lha_.FilesToProcess)) {
            struct stat st;
            if (clash || z_.cancelled_ || ::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            std::string stored = lha_.StoredNameOf(source);
            if (lha_.OnCheckFile)
                lha_.OnCheckFile(source, stored, static_cast<int32_t>(engine::UnixToDosDateTime(st.st_mtime)),
                                 engine::TCompLHAProcessMode::pmCompress);
            if (stored.empty())
                continue;
            const auto file = std::make_pair(st.st_dev, st.st_ino);
            const auto [at, added] = taken.emplace(stored, file);
            clash = !added && at->second != file;
        }
        z_.JobKind = kind;
        return clash;
    }

    TZipper& z_;
    engine::TCompLHA& lha_;
};

std::unique_ptr<TJobWriter> MakeLhaWriter(TZipper& zipper) { return std::make_unique<TLhaWriter>(zipper); }
