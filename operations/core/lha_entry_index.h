#pragma once
// The entries of the archive an LHA refresh or update starts from, looked up by the name a
// source file will be stored under. Built once per job: a look-up per file over every entry
// made those jobs grow with the square of the archive.
#include <string>
#include <unordered_map>
#include <vector>

class LhaEntryIndex {
public:
    // The stored names of the scan, in archive order ("\" or "/" between folders).
    void Build(const std::vector<std::string>& storedNames);
    void Clear();
    // The entry of that name: the same spelling first ("Notes.txt" and "notes.txt" are two
    // entries), the last of several; otherwise the first whose name differs in letter case only
    // (archives whose names were upper-cased). -1 when there is none.
    int Find(const std::string& storedName) const;

private:
    std::unordered_map<std::string, int> exact_;
    std::unordered_map<std::string, int> anyCase_;
};
