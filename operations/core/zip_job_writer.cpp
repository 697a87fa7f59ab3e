// A Zip job through the zip library.
#include <sys/stat.h>

#include <QDateTime>

#include <algorithm>
#include <filesystem>

#include "engine/core/shared_routines.h"
#include "operations/core/archive_names.h"
#include "operations/core/job_writer.h"
#include "operations/core/run_windows.h"
#include "operations/core/wait_cursor.h"
#include "operations/core/xb_compat.h"
#include "operations/core/zip_result.h"
#include "operations/core/zipper.h"
#include "platform/core/ui_service.h"

namespace {

// A volume's root: "/" or a folder on another device than its parent (a mount point).
bool IsDriveRoot(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    if (p == "/")
        return true;
    struct stat st, parent;
    if (::stat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    const std::string up = std::filesystem::path(p).parent_path().string();
    return ::stat(up.empty() ? "/" : up.c_str(), &parent) == 0 && parent.st_dev != st.st_dev;
}

}  // namespace

class TZipWriter : public TJobWriter {
public:
    explicit TZipWriter(TZipper& z) : z_(z), zip_(z.ZipLibrary1) {}

    void Reset() override
    {
        zip_.MultidiskMode = false;
        zip_.ClearDisks = false;
        zip_.Password.clear();
        zip_.ZipFileName.clear();
        zip_.FilesToProcess.clear();
        zip_.AbortRequested = false;
        zip_.FilesNewerThan = 0;
        zip_.SkipFiles.clear();
        zip_.ExactNames = false;
    }

    bool TakeArchive(const std::string& archive) override
    {
        zip_.ZipFileName = archive;
        return true;
    }

    bool SaysNothingToDo() const override { return true; }

    void Gather(const TJobDescription& job) override
    {
        Configure(job);
        zip_.ExactNames = false;
        zip_.FilesToProcess.clear();
        // The include and exclude patterns of the zip library, then the paths.
        for (const std::string& w : JobWords(z_.FParse1, job.IncludeText))
            zip_.FilesToProcess.push_back(">" + w);
        for (const std::string& w : JobWords(z_.FParse1, job.ExcludeText))
            zip_.FilesToProcess.push_back("<" + w);
        for (const std::string& path : job.Paths)
            AddPath(job, path);
        // The job's own archive is never one of its sources, whatever its spelling.
        zip_.SkipFiles = {job.Archive};
    }

    // The job's options on the library.
    void Configure(const TJobDescription& job)
    {
        zip_.UsePaths = job.UsePaths;
        zip_.Recurse = job.Recurse;
        zip_.Compression = std::clamp(job.Compression, 0, 9);
        zip_.MoveFiles = job.MoveFiles;
        zip_.IncludeHiddenFiles = job.IncludeHidden;
        zip_.IncludeDirectoryEntries = job.IncludeFolders;
        zip_.MultidiskMode = job.Multidisk;
        zip_.ClearDisks = job.EraseDisk;
        zip_.Password = job.Password;
        zip_.FilesNewerThan =
            job.DateFilterActive() ? QDateTime(*StrToDate(job.ModifiedSince), QTime(0, 0)).toSecsSinceEpoch() : 0;
    }

    void Write(const TJobDescription& job, TJobRun& run) override
    {
        zip_.ZipFileName = run.work;
        // Moved files go only once the archive holding them has its name (see FinishAdd).
        z_.moveFiles_ = zip_.MoveFiles;
        zip_.MoveFiles = false;
        z_.taken_.clear();
        zip_.ArchiveStamp = run.stamp;
        zip_.NewArchiveMode = run.newMode;
        run.result = zip_.Add(run.kind);
        run.stamp = *zip_.ArchiveStamp;
        zip_.ArchiveStamp.reset();
        zip_.NewArchiveMode.reset();
        zip_.MoveFiles = z_.moveFiles_;
        zip_.ZipFileName = job.Archive;
        FreeStatusform();
        run.nothingAdded = run.result == ziplib::zrNothingToDo && !z_.cancelled_;
        run.completed = run.result == 0;
        // A quiet job that took nothing says nothing: its caller records the result. A file that
        // changed while it was read is named as the other writers name it.
        if (run.result != 0 && !zip_.ChangedFile.empty())
            platform::Ui().MessageBox(
                nullptr, "Parcelon",
                QString::fromLocal8Bit(("The file changed while it was read: " + zip_.ChangedFile).c_str()),
                platform::MsgIcon::Error, platform::mbOK);
        else if (run.result != 0 && !(run.nothingAdded && run.quiet) && !z_.ArchiveChanged())
            ShowZipResult(run.result, run.archive);
    }

    int Delete(const TJobDescription& job, const std::vector<std::string>& names, engine::FileStamp& stamp) override
    {
        Configure(job);
        zip_.ZipFileName = job.Archive;
        zip_.FilesToProcess = names;
        zip_.ExactNames = job.ExactDelete;
        zip_.ArchiveStamp = stamp;
        const int result = zip_.Delete();
        stamp = *zip_.ArchiveStamp;
        zip_.ArchiveStamp.reset();
        if (result != 0 && !z_.ArchiveChanged())
            ShowZipResult(result, job.Archive);
        return result;
    }

    void Cancel() override { zip_.AbortRequested = true; }

    bool HasComments() const override { return true; }
    int ReadComment(std::string& text) override { return zip_.GetZipComment(text); }
    int WriteComment(const std::string& text, engine::FileStamp& stamp) override
    {
        zip_.ArchiveStamp = stamp;
        const int result = zip_.SetZipComment(text);
        stamp = *zip_.ArchiveStamp;
        zip_.ArchiveStamp.reset();
        return result;
    }

private:
    void AddPath(const TJobDescription& job, const std::string& path)
    {
        if (!IsDriveRoot(path)) {
            zip_.FilesToProcess.push_back(path);
            return;
        }
        WaitCursor wait;
        const std::string root = engine::AddBackslash(path);
        if (z_.Viewer()) {
            // Parcelpeek queues the root's files found by the scan, never the root or folders.
            for (const std::string& f : ScanForJob(z_.Scan, root, job.Recurse, JobFileAge(job), {}, job.ExcludeText))
                zip_.FilesToProcess.push_back(f);
            zip_.Recurse = false;
            return;
        }
        // The root itself, its folders, and its files whose extension occurs in the include text.
        zip_.FilesToProcess.push_back(path);
        std::vector<std::string> names;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
            names.push_back(it->path().filename().string());
        std::sort(names.begin(), names.end());
        const std::string include = LowerText(job.IncludeText);
        for (const std::string& name : names) {
            const std::string full = root + name;
            if (IsDirectory(full) || ContainsText(include, LowerExtension(name)))
                zip_.FilesToProcess.push_back(full);
        }
    }

    TZipper& z_;
    ziplib::TZipLibrary& zip_;
};

std::unique_ptr<TJobWriter> MakeZipWriter(TZipper& zipper) { return std::make_unique<TZipWriter>(zipper); }
