#pragma once
// Paces a run's window for handlers that fire once per file or per block: they hand over the
// latest entry and percentage, the window shows them (repainted) at most every 50 ms, and
// pending events, Abort and Esc among them, are processed at most every 30 ms. Drawing the
// window for every one of thousands of files would cost more than the files themselves.
#include <string>

class TStatusPace {
public:
    // A new run: the first values handed over are drawn at once.
    void Start();
    // The entry shown next; its bar starts at 0, as StatusEntry's does.
    void Entry(const std::string& entry);
    void Percent(int percent);
    // Draws the latest values when the window is due and processes pending events when due.
    void Tick();

private:
    std::string entry_;
    int percent_ = 0;
    bool entryChanged_ = false;
    bool percentChanged_ = false;
    long long lastDrawn_ = -1;
    long long lastEvents_ = -1;
};
