/*
 * Wraps a vector of 32-bit integers; Add returns the new count, and Insert accepts an index from 0
 * to Count and throws otherwise.
 */
#include "operations/core/integer_list.h"

#include <stdexcept>

int TIntegerList::Add(std::int32_t value)
{
    items_.push_back(value);
    return Count();
}

void TIntegerList::Insert(int index, std::int32_t value)
{
    if (index < 0 || index > Count())
        throw std::out_of_range("TIntegerList index out of bounds");
    items_.insert(items_.begin() + index, value);
}
