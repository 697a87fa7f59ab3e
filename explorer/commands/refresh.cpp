// Bringing the open archive up to date from its sources: Refresh (newer copies of the entries it
// holds) and Update (newer and new files). An archive with a definition beside it is rebuilt
// from that; otherwise its sources are looked for where its entries say they came from.
#include "explorer/window/busy_cursor.h"
#include "platform/core/raw_path.h"
#include "explorer/commands/job_format.h"
#include "explorer/host/explorer_job_host.h"
#include "explorer/window/explorer_window.h"
#include "engine/core/safe_path.h"
#include "engine/core/shared_routines.h"
#include "operations/core/activity_gate.h"
#include "operations/core/archive_contents_model.h"
#include "operations/core/archive_names.h"
#include "operations/core/archive_writable.h"
#include "operations/core/unzipper.h"
#include "operations/core/zipper.h"
#include "platform/core/drive_map.h"
#include "platform/core/name_lookup.h"
#include "platform/core/ui_service.h"

#include <QDir>

#include <optional>
#include <string>
#include <vector>

namespace {

struct StoredParts {
    std::string folder;  // ends with "/" when not empty
    std::string file;
};

// A stored name as a relative path that stays below whatever it is joined to.
StoredParts SplitConfined(const std::string& stored)
{
    const std::string clean = engine::ConfineStoredName(stored);
    const auto slash = clean.rfind('/');
    if (slash == std::string::npos)
        return {std::string(), clean};
    return {clean.substr(0, slash + 1), clean.substr(slash + 1)};
}

std::string Joined(const QString& root, const std::string& relative)
{
    std::string base = platform::PathStdString(QDir::cleanPath(root));
    if (base.empty() || base.back() != '/')
        base += '/';
    return base + relative;
}

// The file a relative stored name names below root, each part matched exactly first and then
// without regard to letter case (DOS writers stored names in capitals); "" when there is none.
std::string FindBelow(const QString& root, const std::string& relative)
{
    QString at = QDir::cleanPath(root);
    for (const QString& part : platform::PathFromStdString(relative).split('/', Qt::SkipEmptyParts)) {
        const QString found = platform::FindFileNoCase(at.endsWith('/') ? at + part : at + '/' + part);
        if (found.isEmpty())
            return {};
        at = found;
    }
    return platform::PathStdString(at);
}

// The source of a stored name below root: the file found, else the name as stored.
std::string SourceBelow(const QString& root, const std::string& relative)
{
    const std::string found = FindBelow(root, relative);
    return found.empty() ? Joined(root, relative) : found;
}

// The root of the first drive, in letter order, that holds the stored file; nothing when none
// does.
std::optional<QString> DriveHolding(const std::string& relative, const QString& mountTable)
{
    const platform::DriveMap drives(mountTable);
    for (const platform::DriveMap::Drive& drive : drives.Drives())
        if (!FindBelow(drive.root, relative).empty())
            return drive.root;
    return std::nullopt;
}

struct Sources {
    std::vector<std::string> paths;
    bool usePaths = false;
};

// Where the rows' files are now: the first row with a folder names them from the root of the
// drive that holds it; a first row without one, beside the archive.
std::optional<Sources> FindSources(const std::vector<TArchiveRow>& rows, const std::string& archive,
                                   const QString& mountTable)
{
    if (rows.empty())
        return std::nullopt;
    const StoredParts first = SplitConfined(rows.front().StoredName);
    if (first.file.empty())
        return std::nullopt;
    Sources found;
    if (!first.folder.empty()) {
        const std::optional<QString> root = DriveHolding(first.folder + first.file, mountTable);
        if (!root)
            return std::nullopt;
        for (const TArchiveRow& row : rows) {
            const std::string relative = engine::ConfineStoredName(row.StoredName);
            if (!relative.empty())
                found.paths.push_back(SourceBelow(*root, relative));
        }
        found.usePaths = true;
        return found;
    }
    const QString base = platform::PathFromStdString(engine::ExtractFilePath(archive));
    if (FindBelow(base, first.file).empty())
        return std::nullopt;
    for (const TArchiveRow& row : rows) {
        const StoredParts parts = SplitConfined(row.StoredName);
        if (parts.file.empty())
            continue;
        if (!parts.folder.empty())
            found.usePaths = true;
        found.paths.push_back(SourceBelow(base, parts.folder + parts.file));
    }
    return found;
}

void CannotProcess(QWidget* owner)
{
    platform::Ui().MessageBox(owner, "Parcelon", "File can not be processed", platform::MsgIcon::Error,
                              platform::mbOK);
}

}  // namespace

void TExplorer2::RewriteOpenArchive(int mode, const std::function<bool(const std::string&)>& addSources)
{
    // Refresh (mode 1) and Update (mode 2) share their checks, the job's setup and the rebuild
    // from a definition file; only how they find the sources without one differs.
    const std::string archive = unzipper_->ArchiveName;
    if (archive.empty() || operations::ActivityGate::RefuseCommand())
        return;
    if (unzipper_->ArchiveJobFormat() == JobFormat::None)
        return;
    if (!CheckArchiveWritable(this, archive))
        return;
    {
        BusyCursor busy;
        SetJobFormatByKind(*unzipper_);
        Zipper->ResetJob();
        Zipper->SetArchive(archive);
        if (HasDefinitionFile(archive)) {
            Zipper->Rebuild(archive, mode);
        } else if (addSources(archive)) {
            Zipper->SetArchive(archive);
            Zipper->Execute(mode);
        } else {
            CannotProcess(this);
        }
    }
    ListAfterWrite(platform::PathFromStdString(archive), false);
}

void TExplorer2::RefreshzfClick()
{
    RewriteOpenArchive(1, [this](const std::string& archive) {
        const std::optional<Sources> sources = FindSources(rows_->Rows(), archive, jobHost_->MountTable);
        if (!sources)
            return false;
        for (const std::string& path : sources->paths)
            Zipper->AddPath(path);
        Zipper->SetUsePaths(sources->usePaths);
        return true;
    });
}

void TExplorer2::UpdateZipClick()
{
    RewriteOpenArchive(2, [this](const std::string&) {
        // The folder of the first entry, on the drive that holds it, with everything below.
        const StoredParts first = rows_->rowCount() > 0 ? SplitConfined(rows_->Row(0).StoredName) : StoredParts{};
        const std::optional<QString> root =
            first.folder.empty() ? std::nullopt : DriveHolding(first.folder + first.file, jobHost_->MountTable);
        if (!root)
            return false;
        Zipper->SetRecurse(true);
        Zipper->AddPath(SourceBelow(*root, first.folder.substr(0, first.folder.size() - 1)));
        return true;
    });
}
