#pragma once
// A job as a value: everything TZipper's setters record (the format, the paths with their
// comments, the filters, the options, the password and the archive) and nothing the engines
// hold. The setters may come in any order; the format's writer reads the value when the job
// runs, scans the folders and applies the filters then.
#include <string>
#include <vector>

enum class JobFormat { None, Zip, Lha, Bh };

// "Zip", "Lha" or "Bh" (compared exactly); anything else is no format.
JobFormat JobFormatNamed(const std::string& name);
// "Zip", "Lha", "Bh", or "" for no format.
std::string JobFormatName(JobFormat format);

struct TJobDescription {
    JobFormat Format = JobFormat::None;
    std::string Archive;                    // as SetArchive derived it from the name given
    std::vector<std::string> Paths;         // as given to AddPath, in order
    std::vector<std::string> Comments;      // paired with Paths by position
    std::string IncludeText;                // blank-separated masks, as the caller passed them
    std::string ExcludeText;
    bool DateFilterOn = false;
    std::string ModifiedSince = "01/01/80";  // "mm/dd/yy"; "01/01/80" is no filter
    bool Recurse = false;
    bool UsePaths = false;
    int Compression = 6;                    // 0-9, Zip only
    bool MoveFiles = false;                 // Zip only
    bool IncludeHidden = false;             // Zip only
    bool IncludeFolders = false;            // Zip only
    bool Multidisk = false;                 // Zip only
    bool EraseDisk = false;                 // Zip only
    std::string Password;                   // encrypts Zip archives; the others keep it in their definition
    int UpdateMode = 0;                     // for the definition file: 0 full, 1 refresh, 2 update
    int UpdateFrequency = 0;                // 0 none, 1 twice a day, 2 every day, 3 every week
    // A delete: masks, or the stored names exactly as stored.
    std::vector<std::string> DeleteNames;
    bool ExactDelete = false;

    // The date filter is set to a real date after 01/01/80.
    bool DateFilterActive() const;
};

// The [HowTo] values a definition records for the job: a Zip job its own options, the other
// formats level 0 and only what they have (the stored paths and the recursion).
struct TDefinitionHowTo {
    int Rate = 0;
    bool FullName = false, Folder = false, Recurse = false, Hidden = false, Move = false;
};
TDefinitionHowTo DefinitionHowToOf(const TJobDescription& job);

// The extension a name without one takes: for its definition (".ZIP", ".LZH", ".BH") and for
// its favourites shortcut (".ZIP", ".LHA", ".BH").
std::string DefinitionSuffix(JobFormat format);
std::string FavoriteSuffix(JobFormat format);
// The extension (without dot) an archive name of the format is given when its own is another:
// "LZH" and "BH"; "" for Zip, which keeps every name.
std::string ForcedExtension(JobFormat format);
// A fresh archive name of the format in a folder, for packs the explorer makes on its own.
std::string TemporaryArchiveName(JobFormat format, const std::string& folder);
// The position of the format in the choices Zip, Lha, Bh (0 when none is chosen).
int JobFormatIndex(JobFormat format);
