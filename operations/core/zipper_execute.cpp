// TZipper.Execute: one add, refresh or update run, written by the format's writer.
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

#include "engine/core/entry_sink.h"
#include "engine/core/file_identity.h"
#include "engine/core/replace_file.h"
#include "engine/core/shared_routines.h"
#include "engine/messages.h"
#include "operations/core/archive_names.h"
#include "operations/core/job_archive.h"
#include "operations/core/job_work_files.h"
#include "operations/core/job_writer.h"
#include "operations/core/run_windows.h"
#include "operations/core/xb_string.h"
#include "operations/core/zip_result.h"
#include "operations/core/zipper.h"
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
    // Work files a killed job left beside the archive go before this job makes its own.
    RemoveStaleWorkFiles(ArchiveName);
    cancelled_ = false;
    struct Unbusy {
        TZipper* z;
        ~Unbusy()
        {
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
    run.existed = EntryExists(ArchiveName);
    if (kind == 0 && run.existed) {
        run.replacing = true;
        run.work = WorkNameBeside(ArchiveName);
    } else if (writer->WorksOnCopy() && run.existed) {
        run.onCopy = true;
        run.work = WorkNameBeside(ArchiveName);
        if (!CopyWithMode(ArchiveName, run.work)) {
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

    {
        // The writer's files for an existing archive are never wider than the archive.
        struct stat st;
        WorkFileMask mask(run.existed && ::stat(ArchiveName.c_str(), &st) == 0 ? st.st_mode & 0777 : 0777);
        writer->Write(job_, run);
    }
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

void TZipper::FinishAdd(TJobRun& run)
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
        if (!FileOperator1.Execute() || EntryExists(run.archive)) {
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
