#pragma once
// What one extraction is asked to do, as one value: which entries, where to, how existing files
// are treated, whether stored folders are recreated and whether a progress window shows. The
// controller's run reads nothing else of what its callers chose.
#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

// Which entries come out.
struct TExtractSelection {
    int Mode = 0;                    // as SelectEntries was asked: 0 rows, 1 all, 2 masks, 3 one mask
    std::vector<std::string> Specs;  // the file masks, walked in this order
    // The leading masks that are chosen rows: the engine takes them in one walk when there are
    // several.
    std::size_t RowSpecs = 0;
    // The chosen rows' stored paths (upper-cased) and their file names as they will be written:
    // a same-named entry of another folder never takes a chosen row's place.
    std::unordered_set<std::string> Paths;
    std::unordered_set<std::string> Names;
    // Exactly the entries of these stored paths (upper-cased), whatever the masks match.
    bool Exact = false;
    std::unordered_set<std::string> ExactPaths;
};

struct TExtractRequest {
    TExtractSelection Selection;
    std::string Target;             // the folder the entries go into; empty: the current folder
    int OverwriteMode = 0;          // 0 always, 1 never, 2 only when the entry is newer
    bool UseStoredFolders = false;  // recreate the entries' stored folders below Target
    bool Silent = false;            // no progress window
};
