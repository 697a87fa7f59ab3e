#include "explorer/host/schedule_times.h"

#include <QRegularExpression>

namespace {

QString time1, time2, everyDay, amPm;
bool valuesSet = false;

// The time separator of the schedule's texts: the clock's own, whatever the locale.
constexpr QChar kSeparator = ':';

// "hh" + ":" + the characters from position 4 on (up to `count` of them), as the stored texts
// are rebuilt around the separator.
QString Rebuild(const QString& t, int count) { return t.left(2) + kSeparator + t.mid(3, count); }

std::optional<std::pair<int, int>> HourMinute(const QString& hhmm) {
  static const QRegularExpression re("^(\\d{1,2}):(\\d{1,2})$");
  const auto m = re.match(hhmm.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  const int h = m.captured(1).toInt(), mi = m.captured(2).toInt();
  if (h > 12 || mi > 59) return std::nullopt;
  return std::make_pair(h, mi);
}

// "9:5" is never stored: the texts keep two digits each, as the getters cut them.
QString Normal(const QString& hhmm) {
  const auto hm = HourMinute(hhmm);
  return QString("%1:%2").arg(hm->first, 2, 10, QChar('0')).arg(hm->second, 2, 10, QChar('0'));
}

}  // namespace

bool ValidScheduleTime(const QString& hhmm) { return HourMinute(hhmm).has_value(); }

bool SetScheduleTimes(const QString& t1, const QString& t2, const QString& daily, const QString& word) {
  const QString w = word.trimmed().toLower();
  if (!ValidScheduleTime(t1) || !ValidScheduleTime(t2) || !ValidScheduleTime(daily) || (w != "am" && w != "pm"))
    return false;
  time1 = Normal(t1) + "AM";
  time2 = Normal(t2) + "PM";
  everyDay = Normal(daily);
  amPm = w;
  valuesSet = true;
  return true;
}

bool ScheduleTimesSet() { return valuesSet; }

QString TwiceADayTime1() {
  if (time1.isEmpty()) time1 = "09:00AM";
  time1 = Rebuild(time1, 4);
  return time1;
}

QString TwiceADayTime2() {
  if (time2.isEmpty()) time2 = "05:00PM";
  time2 = Rebuild(time2, 4);
  return time2;
}

QString EveryDayTime() {
  if (everyDay.isEmpty()) everyDay = "05:00";
  if (amPm.isEmpty()) amPm = "PM";
  everyDay = Rebuild(everyDay, 2);
  return everyDay + amPm.toUpper();
}

void ResetScheduleTimes() {
  time1.clear();
  time2.clear();
  everyDay.clear();
  amPm.clear();
  valuesSet = false;
}

std::optional<QTime> ScheduleTimeOfDay(const QString& text) {
  static const QRegularExpression re("^\\s*(\\d{1,2}:\\d{2})\\s*([AaPp][Mm])\\s*$");
  const auto m = re.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const auto hm = HourMinute(m.captured(1));
  if (!hm) return std::nullopt;
  const bool pm = m.captured(2).toUpper() == "PM";
  return QTime(hm->first % 12 + (pm ? 12 : 0), hm->second);
}
