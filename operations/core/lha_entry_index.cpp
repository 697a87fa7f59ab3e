/*
 * Indexes stored names in two hash maps: the exact spelling maps to its last position, the
 * upper-cased spelling to its first. Find tries the exact map first and falls back to the
 * case-blind one.
 */
#include "operations/core/lha_entry_index.h"

#include "engine/core/shared_routines.h"
#include "operations/core/xb_string.h"

void LhaEntryIndex::Build(const std::vector<std::string>& storedNames)
{
    Clear();
    exact_.reserve(storedNames.size());
    anyCase_.reserve(storedNames.size());
    for (size_t i = 0; i < storedNames.size(); ++i) {
        // Slashes are converted in both Build and Find, so "\" and "/" match alike.
        const std::string name = engine::ConvertSlashes(storedNames[i]);
        const int at = static_cast<int>(i);
        exact_[name] = at;                  // a later entry of the same spelling wins
        anyCase_.emplace(Upper(name), at);  // the first of any case stays
    }
}

void LhaEntryIndex::Clear()
{
    exact_.clear();
    anyCase_.clear();
}

int LhaEntryIndex::Find(const std::string& storedName) const
{
    const std::string name = engine::ConvertSlashes(storedName);
    if (const auto it = exact_.find(name); it != exact_.end())
        return it->second;
    const auto it = anyCase_.find(Upper(name));
    return it == anyCase_.end() ? -1 : it->second;
}
