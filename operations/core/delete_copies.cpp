/*
 * Keeps copies of the entries a delete may remove. Take extracts them into a fresh private
 * subfolder of the Temp folder and records the files written. Settle sends to the trash the copies
 * whose stored names the archive no longer lists, and the destructor removes the subfolder with
 * whatever is left. Take must run before the delete and Settle after it.
 */
#include "operations/core/delete_copies.h"

#include <stdlib.h>

#include <QStringList>

#include <filesystem>
#include <set>

#include "engine/core/shared_routines.h"
#include "engine/lister/arc_lister.h"
#include "operations/core/file_operator.h"
#include "operations/core/unzipper.h"
#include "operations/core/xb_string.h"
#include "platform/core/work_folders.h"

namespace {

// The stored names the archive holds, with "/" for every separator; false when it cannot be read.
bool StoredNamesOf(const std::string& archive, std::set<std::string>& names)
{
    engine::TArcLister lister;
    bool failed = false;
    lister.FileSpec = "*.*";
    // Stored names are kept with "/" separators so they compare with paths below the copy folder;
    // any read error marks the listing as failed.
    lister.OnRead = [&](engine::TAwkMain*, int) { names.insert(engine::ConvertSlashes(lister.FileName)); };
    lister.OnError = [&](engine::TAwkMain*, const std::string&, const std::string&, int) { failed = true; };
    try {
        lister.SetArchiveFile(archive);
        if (lister.GetArchiveFile().empty())
            return false;
        lister.ListArchive();
    } catch (const std::exception&) {
        return false;
    }
    return !failed;
}

}  // namespace

TDeleteCopies::~TDeleteCopies()
{
    // No folder means nothing was taken; otherwise the folder and the copies left in it are
    // removed, and errors are ignored.
    if (folder_.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

void TDeleteCopies::Take(TUnzipper& u, const std::vector<std::string>& names, bool exactNames, const std::string& temp)
{
    // If the private folder or the unique subfolder cannot be made, nothing is copied and Settle
    // later does nothing.
    if (!platform::MakePrivateFolder(QString::fromStdString(temp)))
        return;
    std::string pattern = temp + "/.delete-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return;
    folder_ = pattern;
    if (exactNames) {
        u.ExtractStoredNames(names, folder_, true);
    } else {
        std::string selection;
        for (const std::string& name : names)
            selection += (selection.empty() ? "" : " ") + Upper(engine::ExtractFileName(engine::ConvertSlashes(name)));
        // The masks alone, as a request of its own: no row chosen for an earlier extraction
        // takes part, and the choices of the Extract dialog stay as they were.
        TExtractRequest request;
        request.Selection = u.SelectionOf(2, selection);
        request.Target = folder_;
        request.UseStoredFolders = true;
        request.Silent = true;
        u.ExtractTo(request);
    }
    files_ = u.LastOutcome.Written;
}

void TDeleteCopies::Settle(const std::string& archive, TFileOperator& trash)
{
    if (folder_.empty() || files_.empty())
        return;
    std::set<std::string> held;
    const bool listed = StoredNamesOf(archive, held);
    const std::string prefix = folder_ + "/";
    QStringList gone;
    std::set<std::string> seen;
    for (const std::string& file : files_) {
        std::error_code ec;
        // Duplicate paths and files no longer on disk are skipped.
        if (!seen.insert(file).second || !std::filesystem::is_regular_file(file, ec))
            continue;
        const bool inFolder = file.compare(0, prefix.size(), prefix) == 0;
        // Copies outside the folder, and every copy when the archive cannot be listed, are treated
        // as gone.
        if (listed && inFolder && held.count(file.substr(prefix.size())) != 0)
            continue;  // still in the archive: its copy goes with the folder
        gone << QString::fromStdString(file);
    }
    if (gone.isEmpty())
        return;
    // All gone copies go to the trash in one operation, as one ";"-joined list.
    trash.SetFromFiles(gone.join(';'));
    trash.Execute();
}
