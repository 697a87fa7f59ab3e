// TZipper.Execute: one add, refresh or update run, written by the format's writer.
//
// The old archive is never touched until the new one is complete: an add over an existing
// archive writes a fresh archive under a private name beside it, and only then sends the old one
// to the trash and gives the new one its name; a Bh refresh or update works on a copy, since the
// BH writer keeps what a cancelled run wrote so far. A run that fails or is cancelled leaves the
// old archive as it was, sets a non-zero JobResult and never shows the success box.
//
// A run is owned by an ArchiveJob (archive_job.h) from before it reads the archive until its
// result is in place: the lock, the sweep of dead jobs' work files, the archive's stamp, and the
// only way a result takes the archive's name (a new archive never replaces a file that appeared
// meanwhile; an existing one is replaced only while it is the file the run read, the new one
// taking the name before the old one goes to the trash). The new archive has the old one's mode
// from its creation. An archive its user may not write is refused before anything starts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <optional>

#include "engine/core/entry_sink.h"
#include "engine/core/file_identity.h"
#include "engine/core/replace_file.h"
#include "engine/core/shared_routines.h"
#include "engine/messages.h"
#include "operations/core/archive_job.h"
#include "operations/core/archive_names.h"
#include "platform/core/raw_path.h"
#include "operations/core/archive_writable.h"
#include "operations/core/job_archive.h"
#include "operations/core/job_work_files.h"
#include "operations/core/job_writer.h"
#include "operations/core/run_windows.h"
#include "operations/core/xb_string.h"
#include "operations/core/zip_result.h"
#include "operations/core/zipper.h"
#include "platform/core/file_operation.h"
#include "platform/core/ui_service.h"

namespace {


long long SizeOf(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

void ErrorBox(const QString& text)
{
    platform::Ui().MessageBox(nullptr, "Parcelon", text, platform::MsgIcon::Error, platform::mbOK);
}

}  // namespace

void TZipper::SayArchiveChanged() const
{
    ErrorBox(QString::fromStdString(ArchiveName) +
             "\rThe archive was changed by another program while the job ran: it is left as it is");
}

bool TZipper::ArchiveChanged() const { return archiveJob_ && archiveJob_->Changed(); }

ArchiveLock::KeepWaiting TZipper::KeepWaiting()
{
    // While another program's job holds the archive, the window keeps drawing and answering its
    // keys, and after a moment the progress window says what the job waits for: its Abort, Esc
    // (CancelJob) or a stop signal gives up the wait.
    cancelled_ = false;
    waits_ = 0;
    return [this] {
        if (++waits_ == 15 && !Quiet && !StatusformOpen()) {
            waitWindow_ = true;
            OpenStatusform(true, QString::fromStdString(ArchiveName), kWaitingText, false, [this] { CancelJob(); });
        }
        if (host_)
            host_->WaitingForArchive();
        return !cancelled_ && !engine::CancelRequested();
    };
}

void TZipper::EndWait()
{
    if (waitWindow_)
        FreeStatusform();
    waitWindow_ = false;
}

namespace {

// The new archive takes the mode (and, where the user may give it, the group) of the one it
// replaces: a private archive stays private.
void KeepModeOf(const std::string& archive, const std::string& work)
{
    struct stat old;
    if (::stat(archive.c_str(), &old) != 0)
        return;
    if (::chown(work.c_str(), static_cast<uid_t>(-1), old.st_gid) != 0) {
        // Not one of the user's groups: the new archive keeps the user's own.
    }
    ::chmod(work.c_str(), old.st_mode & 0777);
}

}  // namespace

void TZipper::Execute(int kind)
{
    operations::ActivityGate::Token gate(operations::TActivity::Job);
    if (!gate.Entered()) {
        operations::ActivityGate::SayRefused(operations::TActivity::Job);
        JobResult = -1;
        return;
    }
    TJobWriter* writer = Writer();
    if (archiveRefused_ || ArchiveName.empty() || !writer || kind < 0 || kind > 2) {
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
    // An archive its user may not write is never replaced (renaming over it would need only the
    // folder's permission).
    if (EntryExists(ArchiveName) && !CheckArchiveWritable(nullptr, ArchiveName)) {
        JobResult = -1;
        IncludeList.clear();
        return;
    }
    // One job per archive, across programs: a second one waits a moment, then gives up.
    std::optional<ArchiveJob> owner(std::in_place, ArchiveName, KeepWaiting());
    EndWait();
    if (!owner->Held()) {
        owner->SayRefused();
        JobResult = -1;
        IncludeList.clear();
        return;
    }
    archiveJob_ = &*owner;
    cancelled_ = false;
    struct Unbusy {
        TZipper* z;
        ~Unbusy()
        {
            z->archiveJob_ = nullptr;
            z->IncludeList.clear();
            if (z->host_)
                z->host_->SetTrayBusy(false, "Parcelon");
        }
    } unbusy{this};
    if (host_)
        host_->SetTrayBusy(true, ArchiveName);

    JobKind = kind;
    // The sources are scanned and filtered now, before any work file of the run exists.
    writer->Gather(job_);
    TJobRun run;
    run.kind = kind;
    run.quiet = Quiet;
    run.archive = ArchiveName;
    run.work = ArchiveName;
    run.existed = owner->Stamp().exists;
    run.stamp = owner->Stamp();
    // A new archive made for an existing one is never wider than it, from its first byte.
    struct stat st;
    if (run.existed && ::stat(ArchiveName.c_str(), &st) == 0)
        run.newMode = st.st_mode & 0777;
    if (kind == 0 && run.existed) {
        run.replacing = true;
        run.work = WorkNameBeside(ArchiveName);
        run.stamp = {};
    } else if (writer->WorksOnCopy() && run.existed) {
        run.onCopy = true;
        run.work = WorkNameBeside(ArchiveName);
        if (!CopyWithMode(ArchiveName, run.work)) {
            ErrorBox(QString::fromStdString(ArchiveName) + "\rFile I/O error");
            JobResult = -1;
            return;
        }
        run.stamp = engine::StampOf(run.work);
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

    // The writer's engine puts its result at run.work only while the name shows run.stamp.
    writer->Write(job_, run);
    if (run.work == run.archive && run.stamp != owner->Stamp())
        owner->Published(run.stamp);
    JobResult = run.result;
    if (engine::CancelRequested() && run.work != run.archive) {
        // Asked to stop (a signal) before the new archive took the old one's place: it never does.
        // (A run on the archive itself has put its result in place when its engine ended.)
        cancelled_ = true;
        run.completed = run.nothingAdded = false;
    }
    FinishAdd(run);
    // An existing archive that took nothing says so as a Zip job does (a new one is "empty"); a
    // quiet job says nothing, its caller records the result.
    if (run.nothingAdded && run.existed && !writer->SaysNothingToDo() && !Quiet)
        ShowZipResult(ziplib::zrNothingToDo, run.archive);
    // Every run ends by looking at its archive, a failed or quiet one too: none, or an empty one,
    // is "empty". An empty archive goes only when this run made it: a failed run, or one that found
    // nothing to add to a file that was there, removes nothing.
    long long size = SizeOf(ArchiveName);
    if (size == 0 && (run.nothingAdded ? !run.existed : run.completed) && owner->RemoveOwn())
        size = -1;
    owner.reset();
    if (size <= 0) {
        ErrorBox("The file is empty");
        return;
    }
    if ((run.completed || run.nothingAdded) && JobResult == 0 && !Quiet) {
        platform::Ui().MessageBox(nullptr, "Parcelon", closing, platform::MsgIcon::Information, platform::mbOK);
        UpdateDefinitionAfterJob();
    }
}

void TZipper::FinishAdd(TJobRun& run)
{
    ArchiveJob& owner = *archiveJob_;
    auto dropWork = [&] {
        if (run.work != run.archive)
            ::unlink(run.work.c_str());
    };
    // The archive must still be the one the job read (or, where the run put its result in place
    // itself, the one it put there): one replaced or rewritten meanwhile (by a program that takes
    // no job lock) is someone else's work, and stays; so do the moved files.
    const bool changed = owner.Changed();
    if (!run.completed && !run.nothingAdded) {
        // Perhaps to put its result in place over a file someone else put there: the writers say
        // nothing of their own then.
        if (changed)
            SayArchiveChanged();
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
    if (run.work != run.archive) {
        if (changed) {
            dropWork();
            SayArchiveChanged();
            JobResult = -1;
            run.completed = false;
            return;
        }
        KeepModeOf(run.archive, run.work);
        // The new archive takes the name first; then the old one goes: to the trash after an add,
        // away after a run on a copy (a rewrite drops the file it replaces).
        const ArchiveJob::Put put = owner.PutInPlace(run.work, [&](const std::string& old) {
            if (run.onCopy)
                return ::unlink(old.c_str()) == 0;
            if (old == run.archive) {
                FileOperator1.SetFromFiles(platform::PathFromStdString(old));
                return FileOperator1.Execute() && !EntryExists(old);
            }
            return platform::MoveToTrashAs(platform::PathFromStdString(old), platform::PathFromStdString(run.archive));
        });
        if (put != ArchiveJob::Put::Done) {
            if (put == ArchiveJob::Put::Changed)
                SayArchiveChanged();
            else
                ErrorBox(QString::fromStdString(run.archive) + "\rFile I/O error");
            JobResult = -1;
            run.completed = false;
            return;
        }
    }
    // The files a moving Zip job took, each only when it is still the file that was read.
    if (moveFiles_ && JobResult == 0) {
        for (const Taken& t : taken_)
            if (engine::StampOf(t.path) == t.stamp)
                ::unlink(t.path.c_str());
    }
    taken_.clear();
    moveFiles_ = false;
}
