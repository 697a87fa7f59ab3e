#pragma once
// The entries of the archive a refresh or update starts from, looked up by the name a source
// file will be stored under. Built once per job: a look-up per file over every entry made those
// jobs grow with the square of the archive.
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class EntryNameIndex {
public:
    // Which of several entries of one spelling a look-up answers: the LHA job takes the last
    // (the entry a later one replaced), the BH job the first (the one its writer finds).
    enum class Repeated { First, Last };

    // The stored names, in archive order ("\" or "/" between folders).
    void Build(const std::vector<std::string>& storedNames, Repeated repeated);
    // The stored names of every file of the job (after Build): an entry spelt as one of them
    // belongs to that file and is never reached from a file of another case, nor is an entry that
    // two files of other spellings would both reach.
    void SetSources(const std::vector<std::string>& storedNames);
    void Clear();
    // The entry of that name: the same spelling first ("Notes.txt" and "notes.txt" are two
    // entries); otherwise the first whose name differs in letter case only (archives whose
    // names were upper-cased) and is no file's own name. -1 when there is none.
    int Find(const std::string& storedName) const;

private:
    std::vector<std::string> names_;
    std::unordered_map<std::string, int> exact_;
    std::unordered_map<std::string, std::vector<int>> anyCase_;  // each case variant, in archive order
    std::unordered_set<std::string> sources_;
    // Upper-cased: the files of the job without an entry of their own spelling.
    std::unordered_map<std::string, std::unordered_set<std::string>> strays_;
};
