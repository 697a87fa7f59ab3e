#include "explorer/host/favorites_scheduler.h"
#include "platform/core/raw_path.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QPointer>

#include <exception>

#include "explorer/host/explorer_link.h"
#include "explorer/host/host_form.h"
#include "explorer/host/schedule_times.h"
#include "operations/core/activity_gate.h"
#include "operations/core/archive_names.h"
#include "operations/core/job_definition.h"
#include "operations/core/unzipper.h"
#include "operations/core/xb_compat.h"
#include "operations/core/zipper.h"
#include "platform/core/drive_map.h"
#include "platform/core/file_scan.h"
#include "platform/core/ini_file.h"
#include "platform/desktop/launcher.h"
#include "platform/core/ui_service.h"

using platform::TIniFile;

namespace {

enum Frequency { kNone = 0, kTwiceADay = 1, kEveryDay = 2, kEveryWeek = 3 };

bool Exists(const QString& path) {
  struct stat st;
  return ::lstat(platform::PathBytes(path).constData(), &st) == 0;
}

// A source given as a mask ("/data/*.txt") exists when its folder does.
bool SourceExists(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  if (name.contains('*') || name.contains('?')) return QFileInfo(QFileInfo(path).path()).isDir();
  return Exists(path);
}

QDate DateOr(const QString& text, const QDate& fallback) {
  const auto d = StrToDate(text.toStdString());  // not a path
  return d ? *d : fallback;
}

// Day of the week counted from Sunday = 0.
int WeekDayOf(const QDate& d) { return d.dayOfWeek() % 7; }

}  // namespace

QString DriveOfPath(const QString& path, const QString& mountTable) {
  if (path.size() >= 2 && path[1] == ':' && path[0].isLetter()) return QString(path[0].toUpper()) + ":";
  if (!path.startsWith('/')) return {};
  const platform::DriveMap drives(mountTable);
  QString best = "C:";
  int bestLength = 1;
  for (char c = 'D'; c <= 'Z'; ++c) {
    const QString letter = QString(QChar(c)) + ":";
    const QString root = drives.KnownRootOf(letter);
    if (root.isEmpty() || root == "/") continue;
    if ((path == root || path.startsWith(root + "/")) && root.size() > bestLength) {
      best = letter;
      bestLength = int(root.size());
    }
  }
  return best;
}

bool DriveLetterPresent(const QString& letter, const QString& mountTable) {
  if (letter.isEmpty() || !letter[0].isLetter()) return false;
  return !platform::DriveMap(mountTable).RootOf(QString(letter[0].toUpper()) + ":").isEmpty();
}

TFavoritesScheduler::TFavoritesScheduler(TForm1& host) : QObject(&host), host_(host) {
  setObjectName("Scheduler");
  scriptLog_ = qEnvironmentVariable("PARCELON_LISTING_LOG");
  // Walk-throughs move the clock through a file holding the local time ("yyyy-MM-dd HH:mm:ss").
  if (const QString clock = qEnvironmentVariable("PARCELON_SCHEDULER_CLOCK"); !clock.isEmpty()) {
    Now = [clock] {
      QFile file(clock);
      const QDateTime t = file.open(QIODevice::ReadOnly)
                              ? QDateTime::fromString(QString::fromUtf8(file.readAll()).trimmed(), "yyyy-MM-dd HH:mm:ss")
                              : QDateTime();
      return t.isValid() ? t : QDateTime::currentDateTime();
    };
  }
  if (!scriptLog_.isEmpty()) {
    connect(this, &TFavoritesScheduler::Rebuilt, this, [this](const QString& archive, int result) {
      ScriptLog("scheduled " + archive + "\t" + QString::number(result));
    });
    connect(this, &TFavoritesScheduler::RunEnded, this,
            [this](int kind) { ScriptLog("scheduler run " + QString::number(kind) + " ended"); });
  }
}

void TFavoritesScheduler::ScriptLog(const QString& line) const {
  if (scriptLog_.isEmpty()) return;
  QFile file(scriptLog_);
  if (file.open(QIODevice::Append | QIODevice::Text)) file.write((line + "\n").toUtf8());  // not a path
}

void TFavoritesScheduler::FollowExplorerWindow(QWidget* window) {
  if (window_) window_->removeEventFilter(this);
  window_ = window;
  if (window_) window_->installEventFilter(this);
}

bool TFavoritesScheduler::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_) return false;
  const bool wasActive = host_.Timer1->isActive();
  switch (event->type()) {
    case QEvent::Show:
      if (!window_->isMinimized()) host_.Stop();
      ScriptLog("explorer shown");
      break;
    case QEvent::Hide:
      ScriptLog("explorer hidden");
      break;
    case QEvent::WindowStateChange:
      if (window_->isMinimized()) {
        host_.Start();
        ScriptLog("explorer minimised");
      } else if (window_->isVisible()) {
        host_.Stop();
        ScriptLog("explorer shown");
      }
      break;
    default:
      return false;
  }
  if (host_.Timer1->isActive() != wasActive) ScriptLog(host_.Timer1->isActive() ? "scheduler timer on" : "scheduler timer off");
  return false;
}

QString TFavoritesScheduler::PnqFolder() const { return host_.FavoritesFolder + "/Pnq"; }
QString TFavoritesScheduler::LogPath() const { return PnqFolder() + "/Captain log.log"; }

TZipper& TFavoritesScheduler::ZipperInUse() {
  if (Jobs) return *Jobs;
  if (Zipper) return *Zipper;
  if (!ownZipper_) ownZipper_ = new TZipper(nullptr, this);
  return *ownZipper_;
}

TUnzipper& TFavoritesScheduler::UnzipperInUse() {
  if (Lister) return *Lister;
  if (Unzipper) return *Unzipper;
  if (!ownUnzipper_) ownUnzipper_ = new TUnzipper(nullptr, this);
  return *ownUnzipper_;
}

// ---- the tick ----

void TFavoritesScheduler::TimerStopped() {
  since_ = Clock();
  sinceIsStop_ = true;
  host_.StopTime = since_.time().toString("hh:mm:ss");
}

void TFavoritesScheduler::Timer1Timer() {
  // A tick that arrives while a run, a job, a listing or an extraction processes its events does
  // nothing; the next tick catches its slots up, since the previous tick stays where it was.
  if (operations::ActivityGate::Busy()) {
    if (!since_.isValid()) since_ = Clock().addSecs(-60);
    return;
  }
  if (ScheduleTimesSet()) {
    host_.MorningTime = TwiceADayTime1();
    host_.AfternoonTime = TwiceADayTime2();
    host_.DailyTime = EveryDayTime();
  }
  RunSlots();
}

void TFavoritesScheduler::RunSlots() {
  const QDateTime now = Clock();
  ScriptLog("scheduler tick " + now.toString("HH:mm:ss"));
  // The first tick looks back one interval: the timer started that long ago.
  const QDateTime from = since_.isValid() ? since_ : now.addSecs(-60);
  const bool afterStop = sinceIsStop_;
  since_ = now;
  sinceIsStop_ = false;
  host_.StopTime.clear();

  const QDate today = now.date();
  QDateTime lower = from;
  if (from.date() != today) {
    // A stop before midnight catches nothing up after it; a tick that crossed midnight looks
    // back to the start of the day.
    if (afterStop || from > now) return;
    lower = QDateTime(today, QTime(0, 0));
  }
  const QString times[3] = {host_.MorningTime, host_.AfternoonTime, host_.DailyTime};
  for (int kind = 0; kind < 3; ++kind) {
    const auto t = ScheduleTimeOfDay(times[kind]);
    if (!t) continue;  // a time that is no time never runs (and never raises)
    const QDateTime at(today, *t);
    if (lower <= at && at <= now && ran_[kind] != today) {
      ran_[kind] = today;
      ZipItOn(kind);
    }
  }
}

// ---- the list of due favourites ----

void TFavoritesScheduler::Scan() {
  host_.DueList.clear();
  if (!QFileInfo(PnqFolder()).isDir()) return;
  platform::TFileScan scan;
  scan.Directory = PnqFolder();
  scan.FileSpecs = "*.Pnq";
  scan.Execute();
  for (const QString& definition : scan.Files()) Examine(definition);
}

void TFavoritesScheduler::Examine(const QString& definition) {
  const TIniFile ini(definition);
  if (ini.Refused()) {
    host_.DueList << definition;  // the run says in its log that it cannot be read
    return;
  }
  const QString next = QString::fromStdString(ReadDefinitionDates(ini).NextUpdate);
  const QString archive = QString::fromStdString(ReadDefinition(ini).Archive);
  const QDate today = Clock().date();
  if (!next.isEmpty() && next.toStdString() != DateToStr(today)) {  // not a path
    const auto nextDate = StrToDate(next.toStdString());  // not a path
    if (nextDate && today <= *nextDate) return;  // its next update lies ahead
  }
  // An empty, relative or network path names no drive: reported like a missing one.
  const QString drive = DriveOfPath(archive, MountTable);
  if (drive.isEmpty() || !DriveLetterPresent(drive, MountTable)) {
    platform::Ui().MessageBox(nullptr, "Parcelon", archive + "\r" + "The drive does not exist, this file will be ignored",
                              platform::MsgIcon::Error, platform::mbOK);
    return;
  }
  host_.DueList << definition;
}

// ---- runs ----

void TFavoritesScheduler::ZipItOn(int kind) {
  if (kind < 0 || kind > 3 || operations::ActivityGate::RefuseCommand()) return;
  operations::ActivityGate::Token gate(operations::TActivity::Schedule);
  cancelled_ = false;

  // The window goes out of the way for the run and comes back as it was found: a hidden or
  // minimised explorer stays so, and the scheduler's timer keeps running.
  ExplorerLink* explorer = host_.Explorer();
  QPointer<QMainWindow> window = explorer ? explorer->Window() : nullptr;
  const bool wasShown = window && window->isVisible() && !window->isMinimized();
  if (wasShown) {
    if (host_.TrayIcon()) window->hide();
    else window->showMinimized();
  }

  if (kind == 3) Scan();
  TZipper& zipper = ZipperInUse();
  zipper.SetQuiet(true);
  QFile::remove(LogPath());

  if (QDir(PnqFolder()).exists()) {
    const QStringList due = host_.DueList;
    const QDate today = Clock().date();
    for (const QString& entry : due) {
      if (cancelled_) break;
      const QString name = platform::PathFromStdString(
          FindDerivedName(BaseNameWithDot(platform::PathStdString(PnqFolder() + "/" + QFileInfo(entry).fileName())) + "Pnq"));
      if (name.isEmpty()) continue;  // deleted since the scan: nothing to rebuild
      const TIniFile ini(name);
      const int frequency = ReadDefinition(ini).UpdateFrequency;
      const QDate last = DateOr(QString::fromStdString(ReadDefinitionDates(ini).LastUpdate), QDate(1980, 1, 1));
      bool due = false;
      if (kind == 3) due = true;
      else if (kind == 0 || kind == 1) due = frequency == kTwiceADay;
      else if (frequency == kEveryDay) due = last != today;
      else if (frequency == kEveryWeek) due = WeekDayOf(today) == host_.WeekDay || last.daysTo(today) > 7;
      if (due || ini.Refused()) ZipItTo(name, kind);
    }
  }

  if (QFile::exists(LogPath())) platform::Launch().OpenAsText(LogPath());
  zipper.ResetJob();
  zipper.SetQuiet(false);
  if (wasShown && window && explorer) explorer->Restore();
  emit RunEnded(kind);
}

void TFavoritesScheduler::ZipItTo(const QString& definition, int kind) {
  TIniFile ini(definition);
  if (ini.Refused()) {
    Log(definition, "This definition file cannot be read.");
    return;
  }
  TJobDescription job = ReadDefinition(ini);
  const QString archive = QString::fromStdString(job.Archive);
  if (archive.isEmpty()) return;
  if (!TestFile(archive)) return;

  // The job's format is the archive's own kind; any other file is never rewritten.
  TUnzipper& lister = UnzipperInUse();
  lister.control.ArcType = engine::TArcType::NA;
  try {
    lister.control.SetArchiveFile(platform::PathStdString(archive));
  } catch (const std::exception&) {
  }
  const JobFormat format = lister.CandidateJobFormat();
  if (format == JobFormat::None) {
    Log(archive, "This file is not a Zip, Lha or Bh archive, it was not rebuilt.");
    return;
  }
  job.Format = format;
  QStringList missing;
  std::erase_if(job.Paths, [&](const std::string& path) {
    const bool gone = !SourceExists(QString::fromStdString(path));
    if (gone) missing << QString::fromStdString(path);
    return gone;
  });
  if (!missing.isEmpty()) Log(archive, "Missing source: " + missing.join("; "));
  // Without a single source a full rebuild would leave an empty archive in place of the old one.
  if (job.Paths.empty()) return;

  // The same set-up as every other rebuild of a definition.
  TZipper& z = ZipperInUse();
  z.SetUpJob(job);
  z.Execute(job.UpdateMode >= 0 && job.UpdateMode <= 2 ? job.UpdateMode : 0);
  const int result = z.JobResult;
  emit Rebuilt(archive, result);
  if (result != 0) {
    // The dates record rebuilds that happened; a failed one is logged and tried again later.
    Log(archive, "The archive could not be rebuilt (error " + QString::number(result) + ").");
    return;
  }

  const QDate today = Clock().date();
  ini.WriteString("Update", "LastUpdate", QString::fromStdString(DateToStr(today)));
  if (kind == 0) ini.WriteString("Update", "NextUpdate", QString::fromStdString(DateToStr(today)));
  else if (kind == 1 || (kind == 2 && job.UpdateFrequency == kTwiceADay))
    ini.WriteString("Update", "NextUpdate", QString::fromStdString(DateToStr(today.addDays(1))));
}

bool TFavoritesScheduler::TestFile(const QString& archive) {
  const QString drive = DriveOfPath(archive, MountTable);
  // A volume that is not mounted leaves only its empty mount point: nothing there is the archive.
  if (QFileInfo(archive).isFile() && (drive.isEmpty() || drive == "C:" || DriveLetterPresent(drive, MountTable)))
    return true;
  Log(archive, "This file does not exist. or drive " + (drive.isEmpty() ? archive.left(2) : drive) + " not ready");
  return false;
}

void TFavoritesScheduler::Log(const QString& section, const QString& error) {
  const QDateTime now = Clock();
  TIniFile log(LogPath());
  log.BeginUpdate();
  log.WriteString(section, "Date", QString::fromStdString(DateToStr(now.date())) + " " + now.time().toString("hh:mm:ss"));
  log.WriteString(section, "Error", error);
  log.EndUpdate();
}
