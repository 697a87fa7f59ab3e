#pragma once
// The state of one extraction: made when TUnzipper::ExtractTo starts and gone when it returns,
// so nothing of one run is there for the next.
#include <QtGlobal>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/components.h"
#include "engine/core/date_time.h"
#include "operations/core/extract_request.h"

// A stored name as a path below the target, with "/" ("\\" and "/" both separate, a drive
// "X:" dropped, nothing leading out).
std::string RelativeStoredPath(const std::string& name);

// What one extraction run did, so that callers decide what to open, delete or record.
struct TExtractOutcome {
    std::vector<std::string> Written;  // full paths of the files this run wrote, in entry order
    int Refused = 0;    // entries left out by choice: an existing file kept, skipped after Cancel
    int Failed = 0;     // entries that ended without their file (check, write, password)
    int Errors = 0;     // errors and warnings reported, except the two silent ids
    bool Cancelled = false;      // Cancel was asked during the run
    bool TargetRefused = false;  // the target was refused before anything ran
    bool Busy = false;           // another archive operation was running: this one did not start
    // A run that wrote what it was asked for and met nothing on the way.
    bool Clean() const { return !Cancelled && !TargetRefused && !Busy && Failed == 0 && Errors == 0; }
    bool Wrote(const std::string& path) const;
};

class TExtractRun {
public:
    TExtractRun(const TExtractRequest& request, std::string target, bool silent)
        : Request(request), Target(std::move(target)), Silent(silent)
    {
    }

    const TExtractRequest& Request;
    const std::string Target;  // the request's target, absolute, without a trailing "/"
    const bool Silent;         // no progress window: asked so, or a BH archive
    TExtractOutcome Outcome;

    engine::TUnBase* Reader = nullptr;  // the engine's reader under way, if any
    bool RowPass = false;               // the reader walks once for all the chosen rows
    qint64 LastYield = 0;
    qint64 LastStatusShown = 0;
    bool StatusShown = false;  // the progress window was drawn once in this run

    // Files the zip library is about to write, with what stood at their name before.
    struct LibraryTarget {
        std::string path;
        bool existed = false;
        long long mtimeNs = 0;
        unsigned long long inode = 0;
    };
    std::vector<LibraryTarget> LibraryTargets;

    // Where an entry of this stored name is written by this run.
    std::string OutputPathOf(const std::string& storedName) const;
    // Whether the entry the reader asks about must stay in the archive: a row not chosen whose
    // file would land on a chosen row's file, or a name outside an exact selection.
    bool KeepUnselected(const std::string& storedPath) const;
    // The listed date of the entry that is written at this upper-cased output path, or none.
    // The listing's names and dates are matched once, when the first "only when newer" question
    // needs them, so other runs never pay for it.
    const engine::TDateTime* StampOfOutput(const std::string& upperPath, const std::vector<std::string>& entryNames,
                                           const std::vector<engine::TDateTime>& entryStamps);

private:
    std::unordered_map<std::string, std::size_t> outputPaths_;
    bool outputPathsMade_ = false;
};
