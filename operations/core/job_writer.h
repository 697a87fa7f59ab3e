#pragma once
// What TZipper hands a job to: one writer per format (Zip through the zip library, Lha through
// the LHA writer, Bh through the BH writer). The controller keeps what every job shares (the
// refusals, the work name beside an existing archive, the progress window, putting the new
// archive in place, the messages and the definition file); the writer turns the job description
// into its engine's work: it scans the folders, applies the filters and writes.
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/file_stamp.h"
#include "operations/core/job_description.h"

class TZipper;
class TFParse;
namespace platform {
class TFileScan;
}

// One add, refresh or update run, as the controller prepared it.
struct TJobRun {
    int kind = 0;            // 0 add, 1 refresh, 2 update
    bool quiet = false;      // no progress window, no closing message
    std::string archive;     // the job's archive
    std::string work;        // where the writer writes: the archive, or a name of the controller's beside it
    bool existed = false;    // the archive existed when the run began
    bool replacing = false;  // an add over an existing archive: work is a fresh name
    bool onCopy = false;     // the writer works on a copy of the archive (see TJobWriter::WorksOnCopy)
    // What the writer's result may replace at `work` ("missing": a new file takes a free name
    // only); the writer's engine sets it to its result's stamp when it publishes.
    engine::FileStamp stamp;
    std::optional<mode_t> newMode;  // the permission bits of a new file at `work` (unset: the umask's)
    // Set by the writer.
    int result = 0;             // the job's result (JobResult)
    bool completed = false;     // the writer ended without a failure or a cancel
    bool nothingAdded = false;  // it ended well but took no file
};

class TJobWriter {
public:
    virtual ~TJobWriter() = default;
    // The engine's own job defaults again (ResetJob).
    virtual void Reset() {}
    // The job's archive; false when the writer refuses the name (the job then runs nothing).
    virtual bool TakeArchive(const std::string& archive) { (void)archive; return true; }
    // A refresh or update of an existing archive runs on a copy (a cancelled run of this writer
    // would leave a half-written archive).
    virtual bool WorksOnCopy() const { return false; }
    // The writer says itself when an existing archive took nothing.
    virtual bool SaysNothingToDo() const { return false; }
    // Before the run: the sources the job description names, scanned and filtered.
    virtual void Gather(const TJobDescription& job) = 0;
    // The run itself, into run.work.
    virtual void Write(const TJobDescription& job, TJobRun& run) = 0;
    // Deletes `names` (masks, or exact stored names as the job says) from the job's archive, whose
    // result replaces the archive only while it shows `stamp` (then the result's stamp); answers
    // the job's result.
    virtual int Delete(const TJobDescription& job, const std::vector<std::string>& names,
                       engine::FileStamp& stamp) = 0;
    virtual void Cancel() {}
    // Archive comments (Zip only): the result of reading or writing one; -1 without comments.
    virtual bool HasComments() const { return false; }
    virtual int ReadComment(std::string& text) { (void)text; return -1; }
    virtual int WriteComment(const std::string& text, engine::FileStamp& stamp)
    {
        (void)text;
        (void)stamp;
        return -1;
    }
};

std::unique_ptr<TJobWriter> MakeZipWriter(TZipper& zipper);
std::unique_ptr<TJobWriter> MakeLhaWriter(TZipper& zipper);
std::unique_ptr<TJobWriter> MakeBhWriter(TZipper& zipper);

// Helpers the writers and the controller share.

// The words of a text as the job parser splits them, a first "*.*" dropped.
std::vector<std::string> JobWords(TFParse& parser, const std::string& text);
// Those words upper-cased, as the engines' file checks compare names.
std::vector<std::string> UpperJobWords(TFParse& parser, const std::string& text);
// The files a folder scan finds for a job: once per mask (once with "*.*" without masks), down
// the sub-folders with `recurse`, none older than `fileAge` days (-1: any age), and none whose
// lower-cased extension occurs in the lower-cased `exclude` text.
std::vector<std::string> ScanForJob(platform::TFileScan& scan, const std::string& folder, bool recurse, int fileAge,
                                    const std::vector<std::string>& masks, const std::string& exclude);
// The job's date filter as a scan's age in days: from its date to today; -1 without one.
int JobFileAge(const TJobDescription& job);
// The extension of a path's file name from its last ".", with the dot, lower-cased.
std::string LowerExtension(const std::string& path);
std::string LowerText(std::string s);
// The system's contains test: an empty search text is found nowhere.
bool ContainsText(const std::string& text, const std::string& search);
