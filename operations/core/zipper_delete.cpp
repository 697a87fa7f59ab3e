// TZipper.DeleteEntries: copies of the entries first (to the trash, or kept in the Temp folder
// for a cut's paste), then the delete by the format's writer, then the definition file.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include <filesystem>

#include "engine/core/replace_file.h"
#include "engine/core/shared_routines.h"
#include "operations/core/archive_job.h"
#include "operations/core/archive_names.h"
#include "operations/core/delete_copies.h"
#include "operations/core/job_archive.h"
#include "operations/core/job_work_files.h"
#include "operations/core/job_writer.h"
#include "operations/core/unzipper.h"
#include "operations/core/xb_string.h"
#include "operations/core/zip_result.h"
#include "operations/core/zipper.h"
#include "platform/core/ui_service.h"
#include "platform/core/work_folders.h"

namespace {


// A new folder of our own inside `parent`, so that copies never land on the user's files.
std::string PrivateFolderIn(const std::string& parent)
{
    if (!platform::MakePrivateFolder(QString::fromStdString(parent)))
        return {};
    std::string pattern = parent + "/.delete-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return {};
    return pattern;
}

}  // namespace

// The listing controller, when it has the job's archive open: copies come from it.
TUnzipper* TZipper::ListingOfArchive() const
{
    TUnzipper* u = host_ ? host_->ListingController() : nullptr;
    if (!u)
        u = Unzipper;
    // The open archive: the one listed, or at least the one set for listing.
    if (!u || !engine::SameFile(u->ArchiveName.empty() ? u->ArcLister1.GetArchiveFile() : u->ArchiveName, ArchiveName))
        return nullptr;
    return u;
}

std::vector<std::string> TZipper::DeleteCopies(const std::vector<std::string>& names)
{
    // A cut: the copies wait without folders in the Temp folder for the paste.
    std::vector<std::string> copied;
    TUnzipper* u = ListingOfArchive();
    if (!u)
        return copied;
    const std::string temp = TempFolder();
    const std::string folder = PrivateFolderIn(temp);
    if (folder.empty())
        return copied;
    // The copies go without folders into a folder of their own, overwriting nothing of the user's.
    u->ExtractStoredNames(names, folder);
    for (const std::string& name : names) {
        const std::string copy = folder + "/" + engine::ExtractFileName(engine::ConvertSlashes(name));
        if (!EntryExists(copy))
            continue;
        copied.push_back(name);
        std::rename(copy.c_str(), (temp + "/" + engine::ExtractFileName(copy)).c_str());
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return copied;
}

void TZipper::DeleteEntries()
{
    operations::ActivityGate::Token gate(operations::TActivity::Job);
    if (!gate.Entered()) {
        operations::ActivityGate::SayRefused(operations::TActivity::Job);
        JobResult = -1;
        return;
    }
    TJobWriter* writer = Writer();
    if (Viewer() || archiveRefused_ || ArchiveName.empty() || !writer) {
        JobResult = -1;
        return;
    }
    // One owner of the archive's write (see archive_job.h).
    ArchiveJob owner(ArchiveName, KeepWaiting());
    EndWait();
    if (!owner.Held()) {
        owner.SayRefused();
        JobResult = -1;
        return;
    }
    archiveJob_ = &owner;
    struct Release {
        TZipper* z;
        ~Release() { z->archiveJob_ = nullptr; }
    } release{this};
    cancelled_ = false;
    pace_.Start();

    const std::vector<std::string> names = job_.DeleteNames;
    std::vector<std::string> copied;
    TDeleteCopies recycled;
    if (SkipRecycleCopies) {
        // A cut takes out only what it could keep a copy of.
        copied = DeleteCopies(names);
    } else if (TUnzipper* u = ListingOfArchive()) {
        recycled.Take(*u, names, job_.ExactDelete, TempFolder());
    }
    // The delete rewrites the archive it reads: only while it is still that archive.
    engine::FileStamp stamp = owner.Stamp();
    JobResult = writer->Delete(job_, SkipRecycleCopies ? copied : names, stamp);
    if (stamp != owner.Stamp())
        owner.Published(stamp);
    if (JobResult != 0 && owner.Changed())
        SayArchiveChanged();
    recycled.Settle(ArchiveName, FileOperator1);
    if (JobResult == 0 && (DefinitionBeside || FavoriteJob)) {
        UpdateDefinitionAfterDelete(SkipRecycleCopies ? copied : names);
    }
}
