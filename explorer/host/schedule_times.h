#pragma once
// ScheduleTimes: carries the schedule times chosen on the settings sheet to the scheduler's tick.
// Times are 12-hour "hh:mm" texts; the stored forms carry their AM/PM word ("09:00AM").
#include <QString>
#include <QTime>

#include <optional>

// A 12-hour "hh:mm" text (hour 0 to 12, minute 0 to 59); anything else is refused.
bool ValidScheduleTime(const QString& hhmm);

// Stores time 1 + "AM", time 2 + "PM", the every-day time and its AM/PM word ("am" or "pm", any
// case), and sets the values-set flag. A time that is no valid 12-hour time, or another word,
// refuses the whole set: nothing changes and the answer is false.
bool SetScheduleTimes(const QString& time1, const QString& time2, const QString& everyDay, const QString& amPm);
bool ScheduleTimesSet();
// The stored times in the form the tick uses ("09:00AM", "05:00PM", "05:00PM" by default).
QString TwiceADayTime1();
QString TwiceADayTime2();
QString EveryDayTime();
// Forgets what was set (tests).
void ResetScheduleTimes();

// The time of day of a stored schedule time ("09:00AM", "5:30 pm"); nothing for a text that is
// no valid 12-hour time with its AM/PM word.
std::optional<QTime> ScheduleTimeOfDay(const QString& text);
