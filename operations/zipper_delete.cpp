// TZipper.DeleteEntries: copies of the entries first (to the trash, or kept in the Temp folder
// for a cut's paste), then the engine's delete, then the definition file.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include <filesystem>

#include "engine/core/replace_file.h"
#include "engine/core/shared_routines.h"
#include "operations/delete_copies.h"
#include "operations/job_archive.h"
#include "operations/unzipper.h"
#include "operations/xb_string.h"
#include "operations/zip_result.h"
#include "operations/zipper.h"
#include "platform/ui_service.h"
#include "platform/work_folders.h"

namespace {

bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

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
        if (!Exists(copy))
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
    if (RefuseNested()) {
        JobResult = -1;
        return;
    }
    if (Viewer() || archiveRefused_ || ArchiveName.empty() || (!ZipJob && !LhaJob && !BhJob)) {
        JobResult = -1;
        return;
    }
    busy_ = true;
    cancelled_ = false;
    struct Unbusy {
        bool& busy;
        ~Unbusy() { busy = false; }
    } unbusy{busy_};
    pace_.Start();

    std::vector<std::string>& list = EngineNames();
    const std::vector<std::string> names = list;
    std::vector<std::string> copied;
    TDeleteCopies recycled;
    if (SkipRecycleCopies) {
        // A cut takes out only what it could keep a copy of.
        copied = DeleteCopies(names);
        list = copied;
        if (exactDelete_)
            exactNames_ = copied;
    } else if (TUnzipper* u = ListingOfArchive()) {
        recycled.Take(*u, names, exactDelete_, TempFolder());
    }

    if (ZipJob) {
        JobResult = SkipRecycleCopies && copied.empty() ? ziplib::zrNothingToDo : ZipLibrary1.Delete();
        if (JobResult != 0)
            ShowZipResult(JobResult, ArchiveName);
    } else if (LhaJob) {
        try {
            if (!list.empty())
                LHA.DeleteFiles();
            JobResult = 0;
            if (list.empty() || LHA.ProcessedFiles.empty()) {
                // As a Zip delete says: no entry of those names.
                JobResult = -1;
                ShowZipResult(ziplib::zrNothingToDo, ArchiveName);
            } else if (IsLhaEndMarkOnly(ArchiveName)) {
                // No entry left: as a Zip delete, no archive without entries stays behind.
                ::unlink(ArchiveName.c_str());
            }
        } catch (const std::exception& e) {
            JobResult = -1;
            platform::Ui().MessageBox(nullptr, "Parcelon", QString::fromLocal8Bit(e.what()), platform::MsgIcon::Error,
                                      platform::mbOK);
        }
    } else {
        bhFailures_ = 0;
        bhNothing_ = list.empty();
        if (!list.empty()) {
            // The writer leaves the archive as it is when no entry has those names.
            struct stat before {}, after {};
            const bool had = ::stat(ArchiveName.c_str(), &before) == 0;
            Bh.Switch = engine::TSwitch::swDelete;
            Bh.ProcessArchive();
            Bh.Switch = engine::TSwitch::swAdd;
            if (had && ::stat(ArchiveName.c_str(), &after) == 0 && after.st_ino == before.st_ino &&
                after.st_dev == before.st_dev)
                bhNothing_ = true;
        }
        JobResult = bhFailures_ == 0 && !bhNothing_ ? 0 : -1;
        if (bhFailures_ == 0 && bhNothing_)
            ShowZipResult(ziplib::zrNothingToDo, ArchiveName);
    }
    recycled.Settle(ArchiveName, FileOperator1);
    if (JobResult == 0 && (DefinitionBeside || FavoriteJob)) {
        UpdateDefinitionAfterDelete(SkipRecycleCopies ? copied : names);
    }
}
