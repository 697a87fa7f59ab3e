#pragma once
// A job as its definition file (".Qdx" beside the archive, ".Pnq" of a favourite) records it.
// ReadDefinition is the one reader of a definition for a rebuild; TZipper::SetUpFromDefinition
// hands the value to the controller's setters in their order, so that every rebuild (the
// scheduler, Update favourites, a definition opened in the window, jobprobe) builds the same
// archive from the same file.
#include <string>
#include <vector>

namespace platform {
class TIniFile;
}

struct JobDefinition {
    std::string archive;                 // [Location] File
    std::string format = "Zip";          // [Location] Type
    int count = 0;                       // [Contents] Count as written
    std::vector<std::string> paths;      // the non-empty File0 .. File<Count-1>, in order
    std::string include = "*.*";         // [Contents] Include
    std::string exclude;                 // [Contents] Exclude
    std::string modifiedSince = "01/01/80";  // [Contents] Modified; empty reads as no filter
    std::string password;                // [HowTo] Pwd, unscrambled
    int compression = 6;                 // [HowTo] Rate
    bool usePaths = false;               // [HowTo] FullName
    bool includeFolders = false;         // [HowTo] Folder
    bool recurse = false;                // [HowTo] Recurse
    bool includeHidden = false;          // [HowTo] Hidden
    bool moveFiles = false;              // [HowTo] Move
    int updateMode = 0;                  // [Update] Mode
    int updateFrequency = 0;             // [Update] Frequency
};

enum class DefinitionRead {
    Ok,
    Missing,  // no such file
    Refused,  // there, but no file a definition is read from (a pipe, a device, far too large)
};

DefinitionRead ReadDefinition(const std::string& file, JobDefinition& job);
JobDefinition ReadDefinition(const platform::TIniFile& ini);

// How many File<i> keys to look at: [Contents] Count, but never more than the keys the section
// holds nor past its last File key (a Count of 2147483647 over File0 to File2 looks at three).
int DefinitionFileCount(const platform::TIniFile& ini);
