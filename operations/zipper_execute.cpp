// TZipper.Execute: one add, refresh or update run in the job's format.
//
// The old archive is never touched until the new one is complete: an add over an existing
// archive writes a fresh archive under a private name beside it, and only then sends the old one
// to the trash and gives the new one its name; a Bh refresh or update works on a copy, since the
// BH writer keeps what a cancelled run wrote so far. A run that fails or is cancelled leaves the
// old archive as it was, sets a non-zero JobResult and never shows the success box.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <filesystem>
#include <random>

#include "engine/core/date_time.h"
#include "engine/core/dos_time.h"
#include "engine/core/entry_sink.h"
#include "engine/core/file_identity.h"
#include "engine/core/replace_file.h"
#include "engine/core/shared_routines.h"
#include "engine/lister/arc_lister.h"
#include "engine/messages.h"
#include "operations/job_archive.h"
#include "operations/run_windows.h"
#include "operations/xb_string.h"
#include "operations/zip_result.h"
#include "operations/zipper.h"
#include "platform/ui_service.h"

namespace {

bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

long long SizeOf(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// A name beside the archive that nothing uses: ".<random>-" before the archive's own name.
std::string WorkNameBeside(const std::string& archive)
{
    static std::mt19937 random{std::random_device{}()};
    const std::string folder = engine::ExtractFilePath(archive);
    const std::string name = engine::ExtractFileName(archive);
    for (;;) {
        std::string tag = ".parcelon-job-";
        for (int i = 0; i < 6; ++i)
            tag += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
        const std::string candidate = folder + tag + "-" + name;
        if (!Exists(candidate))
            return candidate;
    }
}

void ErrorBox(const QString& text)
{
    platform::Ui().MessageBox(nullptr, "Parcelon", text, platform::MsgIcon::Error, platform::mbOK);
}

// Copies a file byte for byte to a new file of the same mode; false on any failure.
bool CopyFile(const std::string& from, const std::string& to)
{
    std::error_code ec;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::none, ec);
    if (ec) {
        std::filesystem::remove(to, ec);
        return false;
    }
    return true;
}

}  // namespace

struct TZipper::JobRun {
    int kind = 0;
    std::string archive;     // the job's archive
    std::string work;        // where the engine writes
    bool existed = false;    // the archive existed when the run began
    bool replacing = false;  // an add over an existing archive: work is a fresh name
    bool onCopy = false;     // a Bh refresh or update: work is a copy of the archive
    bool completed = false;  // the engine ended without a failure or a cancel
    bool nothingAdded = false;
};

void TZipper::ExcludeOwnArchive()
{
    // The job's own archive is never one of its sources, whatever its spelling.
    auto own = [this](const std::string& source) { return engine::SameFile(source, ArchiveName); };
    if (LhaJob)
        LHA.FilesToProcess.erase(std::remove_if(LHA.FilesToProcess.begin(), LHA.FilesToProcess.end(), own),
                                 LHA.FilesToProcess.end());
    else if (BhJob)
        Bh.FileSpec.erase(std::remove_if(Bh.FileSpec.begin(), Bh.FileSpec.end(), own), Bh.FileSpec.end());
    else if (ZipJob)
        ZipLibrary1.SkipFiles = {ArchiveName};
}

void TZipper::Execute(int kind)
{
    if (RefuseNested()) {
        JobResult = -1;
        return;
    }
    if (archiveRefused_ || ArchiveName.empty() || (!ZipJob && !LhaJob && !BhJob) || kind < 0 || kind > 2) {
        JobResult = -1;
        IncludeList.clear();
        return;
    }
    // No job writes over what is not an archive of its kind: a folder, a FIFO, a dangling link,
    // the user's other files.
    if (const int refused = RefusedAsArchive(ArchiveName, FormatName())) {
        ErrorBox(QString::fromStdString(ArchiveName) + "\r" + QString::fromStdString(engine::MessageText(refused)));
        JobResult = -1;
        IncludeList.clear();
        return;
    }
    busy_ = true;
    cancelled_ = false;
    struct Unbusy {
        TZipper* z;
        ~Unbusy()
        {
            z->busy_ = false;
            z->IncludeList.clear();
            if (z->host_)
                z->host_->SetTrayBusy(false, "Parcelon");
        }
    } unbusy{this};
    if (host_)
        host_->SetTrayBusy(true, ArchiveName);

    JobKind = kind;
    JobRun run;
    run.kind = kind;
    run.archive = ArchiveName;
    run.work = ArchiveName;
    run.existed = Exists(ArchiveName);
    ExcludeOwnArchive();
    if (kind == 0 && run.existed) {
        run.replacing = true;
        run.work = WorkNameBeside(ArchiveName);
    } else if (BhJob && run.existed) {
        run.onCopy = true;
        run.work = WorkNameBeside(ArchiveName);
        if (!CopyFile(ArchiveName, run.work)) {
            ErrorBox("File I/O error");
            JobResult = -1;
            return;
        }
    }

    if (host_)
        host_->RepaintWindow();
    QString closing;
    if (kind == 0)
        closing = "File(s) has been added to " + QString::fromStdString(ArchiveName);
    else if (kind == 1)
        closing = "File " + QString::fromStdString(ArchiveName) + " has been refreshed";
    else
        closing = "File " + QString::fromStdString(ArchiveName) + " has been updated";

    OpenStatusform(true, QString::fromStdString(ArchiveName), Viewer() ? QString() : kSearchingText, Quiet,
                   [this] { CancelJob(); });
    pace_.Start();

    if (ZipJob)
        RunZip(run);
    else if (LhaJob)
        RunLha(run);
    else
        RunBh(run);
    if (engine::CancelRequested() && run.work != run.archive) {
        // Asked to stop (a signal) before the new archive took the old one's place: it never does.
        // (A run on the archive itself has put its result in place when its engine ended.)
        cancelled_ = true;
        run.completed = run.nothingAdded = false;
    }
    FinishAdd(run);
    // An existing archive that took nothing says so as a Zip job does (a new one is "empty"); a
    // quiet job says nothing, its caller records the result.
    if (run.nothingAdded && run.existed && !ZipJob && !Quiet)
        ShowZipResult(ziplib::zrNothingToDo, run.archive);
    if (run.completed || run.nothingAdded) {
        const long long size = SizeOf(ArchiveName);
        if (size <= 0) {
            if (size == 0)
                ::unlink(ArchiveName.c_str());
            ErrorBox("The file is empty");
            return;
        }
        if (JobResult == 0 && !Quiet) {
            platform::Ui().MessageBox(nullptr, "Parcelon", closing, platform::MsgIcon::Information, platform::mbOK);
            UpdateDefinitionAfterJob();
        }
    }
}

void TZipper::RunZip(JobRun& run)
{
    ZipLibrary1.ZipFileName = run.work;
    // Moved files go only once the archive holding them has its name (see FinishAdd).
    moveFiles_ = ZipLibrary1.MoveFiles;
    ZipLibrary1.MoveFiles = false;
    taken_.clear();
    JobResult = ZipLibrary1.Add(run.kind);
    ZipLibrary1.MoveFiles = moveFiles_;
    ZipLibrary1.ZipFileName = run.archive;
    FreeStatusform();
    run.nothingAdded = JobResult == ziplib::zrNothingToDo && !cancelled_;
    run.completed = JobResult == 0;
    // A quiet job that took nothing says nothing: its caller records the result. A file that
    // changed while it was read is named as the other writers name it.
    if (JobResult != 0 && !ZipLibrary1.ChangedFile.empty())
        ErrorBox(QString::fromLocal8Bit(("The file changed while it was read: " + ZipLibrary1.ChangedFile).c_str()));
    else if (JobResult != 0 && !(run.nothingAdded && Quiet))
        ShowZipResult(JobResult, run.archive);
}

void TZipper::RunLha(JobRun& run)
{
    LHA.ArchiveName = run.work;
    lhaArchiveNames_.clear();
    std::string failure;
    try {
        if (run.kind == 1 || run.kind == 2) {
            LHA.ScanArchive();
            for (const std::string& name : LHA.EntryNames)
                lhaArchiveNames_.push_back(Upper(engine::ConvertSlashes(name)));
        }
        LHA.CompressFiles();
        JobResult = 0;
        run.completed = !cancelled_;
        // A run that took no file: the writer left an existing archive as it was; a new one
        // holds nothing but its end mark.
        run.nothingAdded = run.completed && LHA.ProcessedFiles.empty();
        if (run.nothingAdded && (run.replacing || !run.existed))
            ::unlink(run.work.c_str());
    } catch (const std::exception& e) {
        JobResult = -1;
        if (!cancelled_)
            failure = e.what();
    }
    LHA.ArchiveName = run.archive;
    FreeStatusform();
    if (!run.completed && JobResult == 0)
        JobResult = -1;
    // A cancel is the user's own doing; any other failure says what went wrong.
    if (!failure.empty())
        ErrorBox(QString::fromLocal8Bit(failure.c_str()));
}

void TZipper::RunBh(JobRun& run)
{
    bhFailures_ = 0;
    const bool viewerListsFirst = Viewer() && Bh.FileSpec.empty() && run.kind != 1 && run.existed;
    if (Viewer() && run.kind == 1) {
        FreeStatusform();
        JobResult = 0;
        run.completed = true;
        return;
    }
    try {
        Bh.SetArchiveFile(run.work);
    } catch (const engine::E_RAISE&) {
    }
    if (viewerListsFirst) {
        // Parcelpeek brings the archive's own entries up to date: their names come from a listing.
        engine::TArcLister lister;
        lister.FileSpec = "*.*";
        lister.OnRead = [&](engine::TAwkMain*, int) { Bh.FileSpec.push_back(lister.FileName); };
        try {
            lister.SetArchiveFile(run.archive);
            lister.ListArchive();
        } catch (const std::exception&) {
        }
    }
    // The writer never replaces an entry it holds: a refresh or update first takes out the
    // entries whose files are newer (on the copy the run works on), and a refresh keeps only those.
    if (!Viewer() && run.onCopy && !Bh.GetArchiveFile().empty())
        PrepareBhRefresh(run.kind == 1);
    bool tookNothing = Bh.FileSpec.empty();
    if (!Bh.GetArchiveFile().empty() && !Bh.FileSpec.empty() && bhFailures_ == 0) {
        // Every line is a file the folder scans found, so the writer searches no sub-folders.
        Bh.RecurseDirs = false;
        bhNothing_ = false;
        Bh.ProcessArchive();
        tookNothing = bhNothing_;
    }
    try {
        Bh.SetArchiveFile(run.existed && !run.replacing ? run.archive : std::string());
    } catch (const engine::E_RAISE&) {
    }
    FreeStatusform();
    run.completed = bhFailures_ == 0 && !cancelled_;
    JobResult = run.completed ? 0 : -1;
    // Without a written archive an add took nothing; a refresh or update took nothing when it had
    // nothing to give the writer or the writer found nothing to do.
    run.nothingAdded =
        run.completed && (run.replacing || !run.existed ? !Exists(run.work) : tookNothing && !Viewer());
}

namespace {
// The writer's own entry naming, for matching files with the entries they were stored as.
struct BhEntryNames : engine::TBlakHole {
    using TBlakHole::SetEntryName;
};
}  // namespace

void TZipper::PrepareBhRefresh(bool refresh)
{
    struct Entry {
        std::string name;
        long long seconds;
    };
    std::vector<Entry> entries;
    engine::TArcLister lister;
    lister.FileSpec = "*.*";
    lister.OnRead = [&](engine::TAwkMain*, int) {
        entries.push_back({Upper(lister.FileName), engine::DateTimeToUnixLocal(lister.FileDate)});
    };
    try {
        lister.SetArchiveFile(Bh.GetArchiveFile());
        lister.ListArchive();
    } catch (const std::exception&) {
    }
    BhEntryNames names;
    names.StoreDirs = Bh.StoreDirs;
    std::vector<std::string> keep, outdated;
    for (const std::string& line : Bh.FileSpec) {
        const std::string name = names.SetEntryName(engine::ExtractFilePath(line), engine::ExtractFileName(line));
        const auto at = std::find_if(entries.begin(), entries.end(),
                                     [&](const Entry& e) { return e.name == Upper(name); });
        struct stat st;
        if (::stat(line.c_str(), &st) != 0)
            continue;
        const long long seconds = engine::DosDateTimeToUnix(engine::UnixToDosDateTime(st.st_mtime));
        const bool newer = at != entries.end() && seconds > at->seconds;
        if (newer)
            outdated.push_back(name);
        if (at == entries.end() ? !refresh : newer)
            keep.push_back(line);
    }
    if (!outdated.empty() && outdated.size() >= entries.size()) {
        // Every entry is replaced: the run writes the archive anew (the writer keeps no empty one).
        const std::string work = Bh.GetArchiveFile();
        ::unlink(work.c_str());
        Bh.SetArchiveFile(work);
    } else if (!outdated.empty()) {
        Bh.FileSpec = outdated;
        Bh.Switch = engine::TSwitch::swDelete;
        Bh.ProcessArchive();
        Bh.Switch = engine::TSwitch::swAdd;
    }
    Bh.FileSpec = keep;
}

void TZipper::FinishAdd(JobRun& run)
{
    auto dropWork = [&] {
        if (run.work != run.archive)
            ::unlink(run.work.c_str());
    };
    if (!run.completed && !run.nothingAdded) {
        dropWork();
        if (JobResult == 0)
            JobResult = -1;
        return;
    }
    if (run.nothingAdded) {
        // No new archive: the old one stays where it was, as it was, and the job did not succeed.
        dropWork();
        if (JobResult == 0)
            JobResult = -1;
        return;
    }
    if (run.onCopy) {
        if (!engine::ReplaceByRename(run.archive, run.work)) {
            dropWork();
            ErrorBox("File I/O error");
            JobResult = -1;
            run.completed = false;
        }
        return;
    }
    if (run.replacing) {
        // The new archive is complete (or the add took nothing): the old one goes to the trash.
        FileOperator1.SetFromFiles(QString::fromStdString(run.archive));
        if (!FileOperator1.Execute() || Exists(run.archive)) {
            dropWork();
            ErrorBox("File I/O error");
            JobResult = -1;
            run.completed = false;
            return;
        }
        if (!engine::ReplaceByRename(run.archive, run.work)) {
            ErrorBox("File I/O error");
            JobResult = -1;
            run.completed = false;
            return;
        }
    }
    // The files a moving Zip job took, each only when it is still the file that was read.
    if (moveFiles_ && JobResult == 0) {
        for (const Taken& t : taken_) {
            struct stat st;
            if (::stat(t.path.c_str(), &st) == 0 && st.st_dev == t.dev && st.st_ino == t.ino && st.st_size == t.size &&
                static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec == t.mtimeNs)
                ::unlink(t.path.c_str());
        }
    }
    taken_.clear();
    moveFiles_ = false;
}
