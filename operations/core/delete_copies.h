#pragma once
// The copies a delete sends to the trash: every entry the delete may take is extracted with its
// stored folders into a private folder of the Temp folder (so entries of one file name in
// different folders keep a copy each), and once the delete has run, the copies of the entries
// the archive no longer holds go to the trash (under a free name there); the rest are removed.
#include <string>
#include <vector>

class TFileOperator;
class TUnzipper;

class TDeleteCopies {
public:
    TDeleteCopies() = default;
    TDeleteCopies(const TDeleteCopies&) = delete;
    TDeleteCopies& operator=(const TDeleteCopies&) = delete;
    ~TDeleteCopies();

    // Copies from the archive `u` has open: exactly these stored names, or every entry whose file
    // name matches one of the masks' file-name parts (a mask's folder is the engine's affair).
    void Take(TUnzipper& u, const std::vector<std::string>& names, bool exactNames, const std::string& temp);
    // After the delete of `archive`: the copies of entries it no longer holds go to the trash.
    // When the archive cannot be read, every copy goes there.
    void Settle(const std::string& archive, TFileOperator& trash);

private:
    std::string folder_;
    std::vector<std::string> files_;  // the copies, as written
};
