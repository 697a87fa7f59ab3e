#include "operations/core/entry_name_index.h"

#include "engine/core/shared_routines.h"
#include "operations/core/xb_string.h"

void EntryNameIndex::Build(const std::vector<std::string>& storedNames, Repeated repeated)
{
    Clear();
    exact_.reserve(storedNames.size());
    anyCase_.reserve(storedNames.size());
    for (size_t i = 0; i < storedNames.size(); ++i) {
        const std::string name = engine::ConvertSlashes(storedNames[i]);
        const int at = static_cast<int>(i);
        if (repeated == Repeated::Last)
            exact_[name] = at;
        else
            exact_.emplace(name, at);
        anyCase_.emplace(Upper(name), at);  // the first of any case stays
    }
}

void EntryNameIndex::Clear()
{
    exact_.clear();
    anyCase_.clear();
}

int EntryNameIndex::Find(const std::string& storedName) const
{
    const std::string name = engine::ConvertSlashes(storedName);
    if (const auto it = exact_.find(name); it != exact_.end())
        return it->second;
    const auto it = anyCase_.find(Upper(name));
    return it == anyCase_.end() ? -1 : it->second;
}
