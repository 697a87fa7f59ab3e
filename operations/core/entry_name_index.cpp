/*
 * Maps stored entry names, with converted separators, to their positions: exactly first, then
 * case-insensitively. Build must run before SetSources, which records the names of incoming files
 * and groups those with no exact entry by upper-case key. Find uses both to refuse case-only
 * matches that are ambiguous or would make an entry vanish.
 */
#include "operations/core/entry_name_index.h"

#include "engine/core/shared_routines.h"
#include "operations/core/xb_string.h"

void EntryNameIndex::Build(const std::vector<std::string>& storedNames, Repeated repeated)
{
    Clear();
    names_.reserve(storedNames.size());
    exact_.reserve(storedNames.size());
    anyCase_.reserve(storedNames.size());
    for (size_t i = 0; i < storedNames.size(); ++i) {
        names_.push_back(engine::ConvertSlashes(storedNames[i]));
        const std::string& name = names_.back();
        const int at = static_cast<int>(i);
        if (repeated == Repeated::Last)
            exact_[name] = at;
        else
            exact_.emplace(name, at);
        anyCase_[Upper(name)].push_back(at);
    }
}

void EntryNameIndex::SetSources(const std::vector<std::string>& storedNames)
{
    sources_.clear();
    strays_.clear();
    for (const std::string& stored : storedNames) {
        const std::string name = engine::ConvertSlashes(stored);
        sources_.insert(name);
        if (exact_.count(name) == 0)
            strays_[Upper(name)].insert(name);
    }
}

void EntryNameIndex::Clear()
{
    names_.clear();
    exact_.clear();
    anyCase_.clear();
    sources_.clear();
    strays_.clear();
}

int EntryNameIndex::Find(const std::string& storedName) const
{
    const std::string name = engine::ConvertSlashes(storedName);
    if (const auto it = exact_.find(name); it != exact_.end())
        return it->second;
    const std::string key = Upper(name);
    // Example: with entry "Notes.txt" and sources {"NOTES.TXT"}, Find("NOTES.TXT") has no exact
    // hit; its stray set holds only itself, and Notes.txt is not a source, so position 0 is
    // returned.
    const auto it = anyCase_.find(key);
    if (it == anyCase_.end())
        return -1;
    // readme.txt and Readme.txt would both take README.TXT: neither does.
    if (const auto s = strays_.find(key); s != strays_.end() && (s->second.size() > 1 || !s->second.count(name)))
        return -1;
    // "Notes.txt" updated by NOTES.TXT would drop the file Notes.txt from the archive.
    for (const int at : it->second)
        if (sources_.count(names_[static_cast<size_t>(at)]) == 0)
            return at;
    return -1;
}
