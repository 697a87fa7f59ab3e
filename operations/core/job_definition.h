#pragma once
// A job as its definition file (".Qdx" beside the archive, ".Pnq" of a favourite) records it.
// ReadDefinition is the one reader of a definition file into a job description: every rebuild
// (the scheduler, Update favourites, a definition opened in the window, jobprobe) hands what it
// reads to TZipper::SetUpJob, so that the same file builds the same archive.
#include <string>
#include <vector>

#include "operations/core/job_description.h"

namespace platform {
class TIniFile;
}

enum class DefinitionRead {
    Ok,
    Missing,  // no such file
    Refused,  // there, but no file a definition is read from (a pipe, a device, far too large)
};

// [Location] File and Type (a missing Type reads "Zip"), [Contents], [HowTo] (the password
// unscrambled) and [Update] Mode and Frequency. Modified is kept as written (an empty one, like
// "01/01/80", is no date filter).
DefinitionRead ReadDefinition(const std::string& file, TJobDescription& job);
TJobDescription ReadDefinition(const platform::TIniFile& ini);

// The scheduler's dates of a favourite's definition: [Update] LastUpdate ("01/01/80" when
// missing) and NextUpdate (empty when missing).
struct TDefinitionDates {
    std::string LastUpdate;
    std::string NextUpdate;
};
TDefinitionDates ReadDefinitionDates(const platform::TIniFile& ini);

// How many File<i> keys to look at: [Contents] Count, but never more than the keys the section
// holds nor past its last File key (a Count of 2147483647 over File0 to File2 looks at three).
int DefinitionFileCount(const platform::TIniFile& ini);
