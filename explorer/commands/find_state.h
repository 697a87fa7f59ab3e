#pragma once
// What the find commands keep between them: the find window, made on first use, and whether the
// walk over the found archives is under way (its own selections open nothing then).
class Tfindfile;

struct TFindState {
    Tfindfile* window = nullptr;
    bool walking = false;
};
