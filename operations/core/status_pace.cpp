/*
 * Keeps the latest entry and percent with changed flags. Tick draws them through the run-window
 * calls only when something changed, the draw interval has passed and a window is open, and then
 * repaints. On a separate interval it runs processEvents.
 */
#include "operations/core/status_pace.h"

#include <QCoreApplication>
#include <QString>

#include <chrono>

#include "operations/core/run_windows.h"

namespace {
constexpr long long kDrawInterval = 50;    // ms between two drawings of the window
constexpr long long kEventsInterval = 30;  // ms between two rounds of pending events

long long NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

void TStatusPace::Start()
{
    entry_.clear();
    percent_ = 0;
    entryChanged_ = percentChanged_ = false;
    // -1 marks never done, so the first Tick after Start draws and processes events whatever the
    // clock says.
    lastDrawn_ = lastEvents_ = -1;
}

void TStatusPace::Entry(const std::string& entry)
{
    entry_ = entry;
    percent_ = 0;
    entryChanged_ = percentChanged_ = true;
}

void TStatusPace::Percent(int percent)
{
    if (percent == percent_ && !percentChanged_)
        return;
    percent_ = percent;
    percentChanged_ = true;
}

void TStatusPace::Tick()
{
    const long long now = NowMs();
    // With no window open the flags stay set, so the values are drawn once a window appears.
    if ((entryChanged_ || percentChanged_) && (lastDrawn_ < 0 || now - lastDrawn_ >= kDrawInterval) &&
        StatusformOpen()) {
        if (entryChanged_)
            StatusEntry(QString::fromStdString(entry_));
        StatusPercent(percent_);
        entryChanged_ = percentChanged_ = false;
        RepaintStatusform();
        lastDrawn_ = now;
    }
    if (lastEvents_ < 0 || now - lastEvents_ >= kEventsInterval) {
        lastEvents_ = now;
        QCoreApplication::processEvents();
    }
}
