#pragma once
// The definition that the extract dialog's "Keep the definition" leaves beside an archive: it
// records where the entries went, so that the archive can later be rebuilt from those files.
#include <string>
#include <vector>

struct RetroDefinition {
    std::string Archive;             // the archive's path
    bool Writable = false;           // ZIP, LHA or BH that jobs can write in place
    std::string Type;                // "Zip", "Lha" or "Bh" of the archive when writable
    bool Zip = false, Lha = false;   // the archive's kind, for the [HowTo] keys
    std::vector<std::string> Files;  // where each row of the contents list goes
    std::string DefaultFormat;       // the job controller's default format, for the others
};

// Writes the definition beside d.Archive key by key (keys it does not touch keep their values).
// Answers the definition file's path, or "" when it could not be written.
std::string WriteRetroDefinition(const RetroDefinition& d);
