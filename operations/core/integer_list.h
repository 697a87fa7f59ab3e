#pragma once
// Growable list of 32-bit integers used by the occurrence search of the string helpers.
#include <cstdint>
#include <vector>

class TIntegerList {
public:
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    // Throws std::out_of_range for an index outside the list.
    std::int32_t Items(int index) const { return items_.at(static_cast<std::size_t>(index)); }
    // Returns the new count, not the index of the value.
    int Add(std::int32_t value);
    void Insert(int index, std::int32_t value);

private:
    std::vector<std::int32_t> items_;
};
