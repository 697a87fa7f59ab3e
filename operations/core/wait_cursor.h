#pragma once
// The hourglass while a listing or folder search runs. Programs without windows (the
// command-line drivers run on a core application) have no cursor, and nothing happens.

// True when the program has a widget application, so windows and cursors exist.
bool HasWindows();

struct WaitCursor {
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool on_;
};
