#pragma once
// The favourites scheduler of the host form: at the morning, afternoon and every-day times it
// rebuilds, quietly through the job controller, the favourites whose definition files (".Pnq" in
// the favourites' Pnq folder) ask for it twice a day, every day or every week. Archives it cannot
// rebuild are written to the log "Captain log.log" beside the definitions, which is opened as
// text at the end of the run.
//
// The tick takes hours and minutes from its clock (replaceable for tests), never from the
// locale's text of the time. A slot runs when it lies after the previous tick (or the moment the
// timer was stopped) and no later than now, once per day; nothing is caught up across midnight
// after a stop.
#include <QDate>
#include <QDateTime>
#include <QEvent>
#include <QObject>
#include <QString>

#include <functional>

class TForm1;
class TUnzipper;
class TZipper;
class QWidget;

class TFavoritesScheduler : public QObject {
  Q_OBJECT
 public:
  explicit TFavoritesScheduler(TForm1& host);

  // The clock; the machine's local time unless a test replaces it.
  std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
  // The controllers used; empty: the program's Zipper and Unzipper (or own ones when none exist).
  TZipper* Jobs = nullptr;
  TUnzipper* Lister = nullptr;
  // Where mounted volumes are read for the drive test.
  QString MountTable = "/proc/self/mounts";

  // The host's timer tick.
  void Timer1Timer();
  // The host's timer was stopped (the explorer or the console shown): later ticks catch up the
  // slots from this moment on, the same day.
  void TimerStopped();

  // Rebuilds the host's DueList from the Pnq folder.
  void Scan();
  // Adds one definition file to the DueList when it is due.
  void Examine(const QString& definition);
  // Runs the listed favourites of one kind: 0 morning, 1 afternoon, 2 every day and every
  // week, 3 all after a rescan. A run started while one is under way does nothing.
  void ZipItOn(int kind);
  // Rebuilds one favourite.
  void ZipItTo(const QString& definition, int kind);
  // True when the archive exists; otherwise its log entry is written.
  bool TestFile(const QString& archive);

  // The timer follows the explorer window: shown, it stops; minimised, it starts again.
  void FollowExplorerWindow(QWidget* window);

  QString PnqFolder() const;
  QString LogPath() const;
  // Stops the run under way after the job that is running (Alt+X during a run).
  void CancelRun() { cancelled_ = true; }

 signals:
  // After each favourite's job, for scripts and tests: the archive and the job's result.
  void Rebuilt(const QString& archive, int result);
  void RunEnded(int kind);

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void RunSlots();
  void ScriptLog(const QString& line) const;
  void Log(const QString& section, const QString& error);
  TZipper& ZipperInUse();
  TUnzipper& UnzipperInUse();
  QDateTime Clock() const { return Now ? Now() : QDateTime::currentDateTime(); }

  TForm1& host_;
  QDateTime since_;          // the previous tick, or the moment the timer was stopped
  bool sinceIsStop_ = false;
  QDate ran_[3];             // the day each slot last ran
  bool cancelled_ = false;
  TZipper* ownZipper_ = nullptr;
  TUnzipper* ownUnzipper_ = nullptr;
  QWidget* window_ = nullptr;
  QString scriptLog_;  // $PARCELON_LISTING_LOG: what scripts driving the program wait for
};

// The drive letter of a path ("C:" for a path on the root volume, "D:" ... for volumes the drive
// map gave letters, mounted now or only remembered); "" for a relative or network path.
QString DriveOfPath(const QString& path, const QString& mountTable = "/proc/self/mounts");
// The letter (upper-cased, "d", "D:" alike) names a volume that is mounted now.
bool DriveLetterPresent(const QString& letter, const QString& mountTable = "/proc/self/mounts");
