// The favourites scheduler: schedule times, the tick's slots under a test clock, which
// favourites are due, and real rebuilds judged by the peer tools, with the log of what failed.
#include "explorer/host/favorites_scheduler.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QMainWindow>

#include <array>
#include <stdexcept>

#include "explorer/host/host_form.h"
#include "explorer/host/schedule_times.h"
#include "engine/lister/arc_lister.h"
#include "operations/forms/status_form.h"
#include "operations/core/unzipper.h"
#include "operations/core/xb_compat.h"
#include "operations/core/zipper.h"
#include "platform/core/ini_file.h"
#include "platform/desktop/launcher.h"
#include "platform/desktop/scripted_ui_service.h"
#include "platform/core/settings_key.h"
#include "platform/core/work_folders.h"
#include "recording_explorer.h"
#include "test_env.h"
#include "tests/builders/shell.h"

using namespace platform;
using test_support::Quote;
using test_support::RunShell;

namespace {

// Every date in these tests is counted from this day, so DateToStr(kDay.addDays(n)) gives the
// texts the definitions and the log compare against.
const QDate kDay(2026, 12, 15);  // a Tuesday

// The text must be two-digit "hh:mm:ss", for example At("09:00:30", 1) is the next day at
// 09:00:30; any other form gives an invalid time.
QDateTime At(const QString& hhmmss, int dayOffset = 0) {
  return QDateTime(kDay.addDays(dayOffset), QTime::fromString(hhmmss, "hh:mm:ss"));
}

// A host form with its work folders, a test clock and the recording services.
class Scheduler : public ::testing::Test {
 protected:
  // Defaults are written and the schedule times reset first, since times set through
  // SetScheduleTimes replace the host's times at every tick (see ABadTimeNeverRuns...). A fatal
  // failure here skips the test body.
  void SetUp() override {
    WriteFirstRunDefaults();
    ResetScheduleTimes();
    WorkFolders f;
    ASSERT_TRUE(EnsureWorkFolders(&f));
    host.TempFolder = f.temp;
    host.FavoritesFolder = f.favorites;
    host.MorningTime = "09:00AM";
    host.AfternoonTime = "05:00PM";
    host.DailyTime = "05:00PM";
    // 5 is the value DueRulesByFrequencyLastRunAndDay calls friday; kDay is a Tuesday, so weekly
    // favourites are not due on that day by this alone.
    host.WeekDay = 5;
    // With the timer stopped, the only ticks are TickAt's direct calls, so each test decides
    // exactly when the scheduler looks at the clock.
    host.Timer1->stop();
    // The lambda reads `now` on each call, so setting `now` before a tick or a run moves the
    // scheduler's clock.
    s()->Now = [this] { return now; };
    s()->Jobs = &zipper;
    s()->Lister = &lister;
    // Records each finished run's kind in order: the tests show 0 for the morning slot, 1 for the
    // afternoon slot and 2 for the every-day slot.
    QObject::connect(s(), &TFavoritesScheduler::RunEnded, [this](int kind) { runs.push_back(kind); });
  }
  // The schedule times outlive the fixture, so they are reset on the way out as well as on the way
  // in.
  void TearDown() override { ResetScheduleTimes(); }

  TFavoritesScheduler* s() { return host.Scheduler; }
  // Sets the clock first, then calls the timer's slot, as the timer firing at that moment would.
  void TickAt(const QDateTime& t) {
    now = t;
    s()->Timer1Timer();
  }
  QString Pnq() const { return host.FavoritesFolder + "/Pnq"; }
  // A definition file in the Pnq folder, written key by key.
  QString Definition(const QString& name, const std::vector<std::array<QString, 3>>& values) {
    // Keys are written one by one with TIniFile; the tests remove a definition after use so a
    // later Scan sees only the files it expects.
    const QString path = Pnq() + "/" + name + ".Pnq";
    TIniFile ini(path);
    for (const auto& v : values) ini.WriteString(v[0], v[1], v[2]);
    return path;
  }
  // The log has one section per archive path, which is how the tests tell which favourites a run
  // took.
  QStringList LogSections() const { return TIniFile(s_const()->LogPath()).ReadSections(); }
  QString LogError(const QString& section) const {
    return TIniFile(s_const()->LogPath()).ReadString(section, "Error", "<none>");
  }
  // The const helpers above need a const route to the scheduler; s() is not const.
  const TFavoritesScheduler* s_const() const { return host.Scheduler; }
  std::string Sh(const std::string& cmd) const {
    std::string out;
    // Runs from the temporary root with stderr merged into the output; a nonzero exit throws, so a
    // peer tool rejecting an archive fails the test with its output.
    const int rc = RunShell("cd " + Quote(env.Root().toStdString()) + " && " + cmd + " 2>&1", &out);
    if (rc != 0) throw std::runtime_error("command failed (" + std::to_string(rc) + "): " + cmd + "\n" + out);
    return out;
  }

  TempEnv env;
  ScriptedUiService ui;
  ScopedUiService useUi{ui};
  RecordingLauncher launcher;
  ScopedLauncher useLauncher{launcher};
  RecordingExplorer explorer;
  // Declared after `explorer` because the host takes its address; members are built in declaration
  // order.
  TForm1 host{&explorer};
  TZipper zipper;
  TUnzipper lister;
  // The clock starts before the 09:00 morning slot of kDay.
  QDateTime now = At("08:00:00");
  std::vector<int> runs;
};

TEST_F(Scheduler, ScheduleTimesAreCheckedWhenSetAndReadAsTwelveHourTimes) {
  // Defaults before anything is set.
  EXPECT_FALSE(ScheduleTimesSet());
  // Before any set, the getters give the 12-hour defaults the fixture also uses for the host.
  EXPECT_EQ(TwiceADayTime1(), "09:00AM");
  EXPECT_EQ(TwiceADayTime2(), "05:00PM");
  EXPECT_EQ(EveryDayTime(), "05:00PM");

  const struct {
    const char *t1, *t2, *daily, *word;
    bool accepted;
  } sets[] = {
      {"08:30", "04:15", "11:45", "am", true}, {"13:75", "05:00", "05:00", "pm", false},
      {"99:99", "05:00", "05:00", "pm", false}, {"08:00", "05:00", "5:7", "PM", true},
      {"08:00", "", "05:00", "pm", false},      {"08:00", "05:00", "05:00", "noon", false},
  };
  // Each case starts from a reset, so ScheduleTimesSet reflects only this call.
  for (const auto& c : sets) {
    ResetScheduleTimes();
    EXPECT_EQ(SetScheduleTimes(c.t1, c.t2, c.daily, c.word), c.accepted) << c.t1 << " " << c.daily;
    EXPECT_EQ(ScheduleTimesSet(), c.accepted);
  }
  ResetScheduleTimes();
  // "am" applies to the every-day time only: the first time reads back as AM and the second as PM,
  // and "5:7" is padded, giving "05:07AM".
  ASSERT_TRUE(SetScheduleTimes("08:30", "04:15", "5:7", "am"));
  // 13:75 is no time, so the whole set is refused and all three earlier values stay.
  EXPECT_FALSE(SetScheduleTimes("13:75", "04:15", "05:07", "am"));  // refused: the earlier values stay
  EXPECT_EQ(TwiceADayTime1(), "08:30AM");
  EXPECT_EQ(TwiceADayTime2(), "04:15PM");
  EXPECT_EQ(EveryDayTime(), "05:07AM");

  const struct {
    const char* text;
    QTime time;
  } times[] = {
      {"09:00AM", QTime(9, 0)}, {"12:30AM", QTime(0, 30)}, {"12:00PM", QTime(12, 0)},
      {"05:00PM", QTime(17, 0)}, {"5:05 pm", QTime(17, 5)}, {"13:75AM", QTime()},
      {"09:00", QTime()},       {"", QTime()},
  };
  // "12:30AM" is 00:30 and "12:00PM" is noon; a space and lower case are accepted, a text without
  // AM or PM is not.
  for (const auto& c : times) {
    const auto t = ScheduleTimeOfDay(c.text);
    // value_or(QTime()) turns a refused text into an invalid time, the value the table uses for
    // refusal.
    EXPECT_EQ(t.value_or(QTime()), c.time) << c.text;
  }
}

// The 09:00 morning slot must run exactly once per crossing, however the ticks fall, and 21:00
// under a 12-hour locale must not be read as it.
TEST_F(Scheduler, SlotsRunOnceBetweenTicksWhateverTheLocale) {
  // A 12-hour locale: the clock's text at 21:00 reads "9:00 PM".
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const struct {
    const char* name;
    std::vector<QDateTime> ticks;
    std::vector<int> kinds;
  } cases[] = {
      {"on the minute", {At("08:59:00"), At("09:00:00"), At("09:01:00")}, {0}},
      {"late ticks", {At("08:59:58"), At("09:01:03")}, {0}},
      {"two ticks in one minute", {At("09:00:10"), At("09:00:40"), At("09:01:10")}, {0}},
      {"first tick after the slot", {At("09:00:30")}, {0}},
      {"evening under a 12-hour clock", {At("20:59:00"), At("21:00:00"), At("21:01:00")}, {}},
      {"afternoon, then every day", {At("16:59:30"), At("17:00:30")}, {1, 2}},
      {"clock set back", {At("10:00:00"), At("08:00:00"), At("09:30:00")}, {0}},
  };
  for (const auto& c : cases) {
    // A fresh host per case, so no slot already run in an earlier case can hide this case's run.
    TForm1 fresh(&explorer);
    fresh.Timer1->stop();
    fresh.FavoritesFolder = host.FavoritesFolder;
    fresh.MorningTime = "09:00AM";
    fresh.AfternoonTime = "05:00PM";
    fresh.DailyTime = "05:00PM";
    std::vector<int> got;
    fresh.Scheduler->Now = [this] { return now; };
    // The connection dies with fresh.Scheduler at the end of the iteration, before the next case
    // connects its own `got`.
    QObject::connect(fresh.Scheduler, &TFavoritesScheduler::RunEnded, [&](int kind) { got.push_back(kind); });
    for (const QDateTime& t : c.ticks) {
      now = t;
      fresh.Scheduler->Timer1Timer();
    }
    EXPECT_EQ(got, c.kinds) << c.name;
  }
  // The default locale is process-wide, so it is put back for later tests.
  QLocale::setDefault(QLocale::c());
}

TEST_F(Scheduler, AStopCatchesUpOnceTheSameDayOnly) {
  // Stopped at 08:55 (explorer shown), started at 09:10 (minimised): the first tick runs it.
  TickAt(At("08:50:00"));
  // The timer must be running for Stop to record anything; StopTime comes from Now, giving
  // "08:55:00".
  now = At("08:55:00");
  host.Timer1->start();
  host.Stop();
  EXPECT_EQ(host.StopTime, "08:55:00");
  now = At("09:05:00");
  // A second Stop while stopped keeps 08:55, so the 09:00 slot still counts as missed.
  host.Stop();  // shown again while stopped: the first stop still counts
  host.Start();
  // The first tick after Start runs the missed morning slot; the next tick must not run it again.
  TickAt(At("09:11:00"));
  TickAt(At("09:12:00"));
  EXPECT_EQ(runs, std::vector<int>{0});
  EXPECT_TRUE(host.StopTime.isEmpty());

  // Stopped before midnight, started the next morning: nothing is caught up, the day goes on.
  runs.clear();
  // Stopped at 23:00, the first tick is the next day at 09:30: the missed 09:00 slot is on another
  // day than the stop, so nothing is caught up.
  now = At("23:00:00");
  host.Timer1->start();
  host.Stop();
  TickAt(At("09:30:00", 1));
  EXPECT_TRUE(runs.empty());
  TickAt(At("17:00:00", 1));
  EXPECT_EQ(runs, (std::vector<int>{1, 2}));

  // A tick that crosses midnight runs a slot at midnight.
  runs.clear();
  // "12:00AM" is 00:00, which only a tick pair straddling midnight can cross, as 23:59:30 then
  // 00:00:30 the next day does.
  host.DailyTime = "12:00AM";
  TickAt(At("23:59:30", 1));
  TickAt(At("00:00:30", 2));
  EXPECT_EQ(runs, std::vector<int>{2});
}

TEST_F(Scheduler, ABadTimeNeverRunsNorRaisesAndSetTimesReachTheTick) {
  // An impossible morning time and an empty afternoon time; the every-day time stays 17:00, beyond
  // these ticks.
  host.MorningTime = "13:75AM";
  host.AfternoonTime = "";
  EXPECT_NO_THROW(TickAt(At("09:00:00")));
  EXPECT_NO_THROW(TickAt(At("14:16:00")));
  EXPECT_TRUE(runs.empty());

  // Times from the settings sheet replace the host's at every tick; the morning time stays the
  // morning time when only the every-day time changes.
  ASSERT_TRUE(SetScheduleTimes("09:00", "05:00", "07:30", "am"));
  TickAt(At("07:29:00", 1));
  TickAt(At("07:30:00", 1));
  TickAt(At("09:00:00", 1));
  EXPECT_EQ(host.MorningTime, "09:00AM");
  EXPECT_EQ(host.DailyTime, "07:30AM");
  EXPECT_EQ(runs, (std::vector<int>{2, 0}));
}

TEST_F(Scheduler, ArchiveWorkUnderWayPutsTheSlotOffUntilItEnds) {
  // A status form stands for a user's archive job; while it exists neither the ticks over 09:00
  // nor the direct ZipItOn(3) end a run.
  CreateStatusform(true, env.Path("job.zip"), QString(), true);  // a job of the user's runs
  TickAt(At("08:59:30"));
  TickAt(At("09:00:30"));
  s()->ZipItOn(3);
  EXPECT_TRUE(runs.empty());
  FreeStatusform();
  // Once the form is freed, the next tick runs the put-off morning slot, and only once.
  TickAt(At("09:01:30"));
  TickAt(At("09:02:30"));
  EXPECT_EQ(runs, std::vector<int>{0});
}

TEST_F(Scheduler, ExamineListsWhatIsDueOnAPresentDrive) {
  now = At("10:00:00");
  // These are the texts a definition's NextUpdate holds, in DateToStr's form.
  const QString today = QString::fromStdString(DateToStr(kDay));
  const QString yesterday = QString::fromStdString(DateToStr(kDay.addDays(-1)));
  const QString tomorrow = QString::fromStdString(DateToStr(kDay.addDays(1)));
  const QString archive = env.Path("a.zip");
  // A volume the drive map gave a letter, and that is not mounted now.
  const QString mounted = env.Path("mounts-with-usb"), unmounted = env.Path("mounts-without");
  // A one-line mount table; DriveOfPath maps the mount point to "D:" and keeps that letter after
  // the volume leaves the table, which the next lines check.
  WriteTestFile(mounted, "/dev/sdz1 /media/parcelon-usb vfat rw 0 0\n");
  WriteTestFile(unmounted, "");
  s()->MountTable = mounted;
  ASSERT_EQ(DriveOfPath("/media/parcelon-usb/b.zip", mounted), "D:");
  s()->MountTable = unmounted;
  EXPECT_EQ(DriveOfPath("/media/parcelon-usb/b.zip", unmounted), "D:");
  // The letter is accepted with or without the colon; "d" is absent once its volume is unmounted,
  // while "c:" is present either way.
  EXPECT_FALSE(DriveLetterPresent("d", unmounted));
  EXPECT_TRUE(DriveLetterPresent("c:", unmounted));

  const struct {
    const char* name;
    QString next, file;
    bool listed, message;
  } cases[] = {
      {"no next update", "", archive, true, false},
      {"next update today", today, archive, true, false},
      {"next update passed", yesterday, archive, true, false},
      {"next update ahead", tomorrow, archive, false, false},
      {"next update garbled", "zz/zz/zz", archive, true, false},
      {"volume not mounted", "", "/media/parcelon-usb/b.zip", false, true},
      {"relative path", "", "b.zip", false, true},
      {"network path", "", "\\\\server\\share\\b.zip", false, true},
      {"no file", "", "", false, true},
  };
  for (const auto& c : cases) {
    host.DueList.clear();
    ui.calls.clear();
    const QString def = Definition("x", {{"Location", "File", c.file}, {"Update", "NextUpdate", c.next}});
    // Examine appends the definition to DueList when its archive path can be used and NextUpdate
    // is missing, unreadable, today or earlier; a future date leaves it out.
    s()->Examine(def);
    EXPECT_EQ(host.DueList, c.listed ? QStringList{def} : QStringList{}) << c.name;
    const auto boxes = ui.CallsOf(ScriptedUiService::Kind::Message);
    ASSERT_EQ(boxes.size(), c.message ? 1u : 0u) << c.name;
    if (c.message) {
      EXPECT_EQ(boxes[0].caption, "Parcelon");
      // The file name is joined to the text with "\r", so the empty-file case's text begins with
      // "\r".
      EXPECT_EQ(boxes[0].text, c.file + "\rThe drive does not exist, this file will be ignored");
      EXPECT_EQ(boxes[0].icon, MsgIcon::Error);
    }
    // Removed so the Scan below finds only the definitions written for it.
    QFile::remove(def);
  }

  // Scan lists the Pnq folder's definitions, whatever the letter case of their extension.
  Definition("one", {{"Location", "File", archive}});
  Definition("two", {{"Location", "File", archive}, {"Update", "NextUpdate", tomorrow}});
  // Written as raw text to get the upper-case .PNQ extension; notes.txt is not a definition and
  // must be skipped.
  WriteTestFile(Pnq() + "/three.PNQ", "[Location]\nFile=" + archive.toUtf8() + "\n");
  WriteTestFile(Pnq() + "/notes.txt");
  // two.Pnq is not due until tomorrow, so only one.Pnq and three.PNQ are listed.
  host.Scan();
  QStringList names;
  for (const QString& p : host.DueList) names << QFileInfo(p).fileName();
  names.sort();
  EXPECT_EQ(names, (QStringList{"one.Pnq", "three.PNQ"}));
}

// Which favourites a run of each kind takes: a missing archive is logged for every favourite the
// run takes, so the log shows which ones were due.
TEST_F(Scheduler, DueRulesByFrequencyLastRunAndDay) {
  // Kinds 0 and 1 take frequency 1; kind 2 takes frequency 2 when the last run was a day or more
  // ago, and frequency 3 on the set week day or when the last run was more than seven days ago (8
  // is due, 7 is not); kind 3 takes any frequency.
  now = At("17:00:00");  // Tuesday
  const int tuesday = 2, friday = 5;
  const struct {
    int kind, frequency, lastDaysAgo, weekDay;
    bool due;
  } cases[] = {
      {0, 1, 0, friday, true},   {1, 1, 0, friday, true},   {0, 2, 5, friday, false}, {1, 3, 30, friday, false},
      {2, 1, 5, friday, false},  {2, 2, 0, friday, false},  {2, 2, 1, friday, true},  {2, 2, 400, friday, true},
      {2, 3, 0, tuesday, true},  {2, 3, 0, friday, false},  {2, 3, 7, friday, false}, {2, 3, 8, friday, true},
      {2, 0, 30, friday, false}, {3, 0, 0, friday, true},   {3, 2, 0, friday, true},
  };
  // A fresh archive name per case, so a section can only come from the run just made.
  int n = 0;
  for (const auto& c : cases) {
    const QString archive = env.Path(QString("gone%1.zip").arg(n++));
    const QString last = QString::fromStdString(DateToStr(kDay.addDays(-c.lastDaysAgo)));
    const QString def = Definition("fav", {{"Location", "File", archive},
                                           {"Update", "Frequency", QString::number(c.frequency)},
                                           {"Update", "LastUpdate", last}});
    // DueList is set directly, so the frequency rules are tested without Examine's date checks.
    host.DueList = {def};
    host.WeekDay = c.weekDay;
    s()->ZipItOn(c.kind);
    const bool logged = LogSections().contains(archive);
    EXPECT_EQ(logged, c.due) << "kind " << c.kind << " frequency " << c.frequency << " last " << c.lastDaysAgo
                             << " day " << c.weekDay;
    if (logged) {
      EXPECT_EQ(LogError(archive), "This file does not exist. or drive C: not ready");
    }
    QFile::remove(def);
  }
}

TEST_F(Scheduler, ARunLogsWhatItCouldNotDoAndOpensTheLog) {
  now = At("09:00:00");
  // An earlier run's log is gone before this run writes.
  WriteTestFile(s()->LogPath(), "[old]\nError=x\n");
  const QString gone = env.Path("gone.zip");
  const QString defGone = Definition("gone", {{"Location", "File", gone}, {"Update", "Frequency", "1"}});
  const QString defDeleted = Pnq() + "/deleted.Pnq";
  // deleted.Pnq is never written, standing for a definition removed after the scan.
  host.DueList = {defGone, defDeleted};
  s()->ZipItOn(0);
  EXPECT_EQ(LogSections(), QStringList{gone}) << "a definition deleted since the scan is skipped silently";
  const TIniFile log(s()->LogPath());
  // The log's Date is the scheduler's clock at the run, kDay's date text and 09:00:00.
  EXPECT_EQ(log.ReadString(gone, "Date", ""), QString::fromStdString(DateToStr(kDay)) + " 09:00:00");
  // A run that logged something opens the log once as text.
  ASSERT_EQ(launcher.calls.size(), 1u);
  EXPECT_EQ(launcher.calls[0].kind, RecordingLauncher::Kind::OpenAsText);
  EXPECT_EQ(launcher.calls[0].target, s()->LogPath());
  EXPECT_EQ(s()->LogPath(), host.FavoritesFolder + "/Pnq/Captain log.log");

  // A run with nothing to report leaves no log and opens nothing.
  launcher.calls.clear();
  host.DueList.clear();
  // With nothing due nothing is logged, the log file is absent and nothing is opened.
  s()->ZipItOn(0);
  EXPECT_FALSE(QFile::exists(s()->LogPath()));
  EXPECT_TRUE(launcher.calls.empty());
}

TEST_F(Scheduler, TheWindowIsLeftAsTheRunFoundIt) {
  QMainWindow* w = explorer.Window();
  for (const bool shown : {false, true}) {
    explorer.calls.clear();
    if (shown) w->show();
    else w->hide();
    bool hiddenDuringRun = false;
    host.DueList = {Definition("w", {{"Location", "File", env.Path("gone.zip")}, {"Update", "Frequency", "1"}})};
    // The run reads Now while it works (the log Date comes from it), so the hook doubles as a
    // probe of the window's state mid-run.
    s()->Now = [&] {
      hiddenDuringRun = !w->isVisible() || w->isMinimized();
      return now;
    };
    s()->ZipItOn(0);
    EXPECT_TRUE(hiddenDuringRun) << shown;
    // Restore is asked for only when the window was shown before the run; a hidden window stays
    // hidden.
    EXPECT_EQ(explorer.calls.contains("Restore"), shown) << shown;
    if (!shown) {
      EXPECT_FALSE(w->isVisible());
    }
  }
  w->hide();
}

TEST_F(Scheduler, TheTimerStopsWhileTheExplorerShowsAndRunsWhenItIsMinimised) {
  QMainWindow* w = explorer.Window();
  // Ties the timer to the window: shown stops it and records StopTime, minimised restarts it,
  // hidden without minimising leaves it stopped.
  s()->FollowExplorerWindow(w);
  host.Timer1->start();
  now = At("08:55:00");
  w->show();
  EXPECT_FALSE(host.Timer1->isActive());
  EXPECT_EQ(host.StopTime, "08:55:00");
  now = At("09:10:00");
  w->showMinimized();
  EXPECT_TRUE(host.Timer1->isActive());
  // The first tick after minimising runs the 09:00 slot missed while the window was shown.
  TickAt(At("09:11:00"));
  EXPECT_EQ(runs, std::vector<int>{0});  // the morning slot missed while shown
  w->showNormal();
  EXPECT_FALSE(host.Timer1->isActive());
  w->hide();  // hidden without being minimised: stays stopped
  EXPECT_FALSE(host.Timer1->isActive());
  // Stops following the window before the fixture's teardown hides or destroys it.
  s()->FollowExplorerWindow(nullptr);
}

// Favourites made by the job controller, rebuilt by the scheduler, judged by the peer tools.
class Rebuilds : public Scheduler {
 protected:
  // A favourite of the sources, written by a job of `format`.
  QString MakeFavorite(const QString& format, const QString& archive, const QStringList& sources, int frequency,
                       int mode = 0) {
    // The zipper is left quiet during the job so no box waits; EXPECT rather than ASSERT because
    // the helper returns a value.
    zipper.SetFormat(format.toStdString());
    zipper.ResetJob();
    zipper.SetQuiet(true);
    for (const QString& p : sources) zipper.AddPath(p.toStdString());
    zipper.SetUpdateMode(mode);
    zipper.SetUpdateFrequency(frequency);
    zipper.SetArchive(archive.toStdString());
    zipper.Execute(0);
    EXPECT_EQ(zipper.JobResult, 0);
    // AddToFavorites writes the definition of the job just run; FavoriteDefinitionOf then names
    // its path.
    zipper.AddToFavorites();
    zipper.SetQuiet(false);
    const QString def = QString::fromStdString(zipper.FavoriteDefinitionOf(archive.toStdString()));
    EXPECT_TRUE(QFile::exists(def)) << def.toStdString();
    return def;
  }
  QString Ini(const QString& def, const char* section, const char* key) {
    return TIniFile(def).ReadString(section, key, "<none>");
  }
};

TEST_F(Rebuilds, ZipAndLhaFavouritesTakeTheirNewFilesAndRecordTheDay) {
  now = At("17:00:00");
  WriteTestFile(env.Path("src/a.txt"), "alpha");
  WriteTestFile(env.Path("lsrc/l.txt"), "lha one");
  WriteTestFile(env.Path("lsrc/m.txt"), "lha two");
  const QString zip = env.Path("Daily.zip"), lzh = env.Path("Twice.lzh");
  const QString defZip = MakeFavorite("Zip", zip, {env.Path("src")}, 2);
  const QString defLzh = MakeFavorite("Lha", lzh, {env.Path("lsrc/l.txt"), env.Path("lsrc/m.txt")}, 1);
  ASSERT_NE(defZip, defLzh);
  // Zip's last update yesterday makes it due on the every-day slot today.
  TIniFile(defZip).WriteString("Update", "LastUpdate", QString::fromStdString(DateToStr(kDay.addDays(-1))));
  TIniFile(defZip).WriteBool("HowTo", "Recurse", true);
  host.Scan();
  ASSERT_EQ(host.DueList.size(), 2);

  // A new source; at 17:00 the afternoon slot takes the twice-a-day Lha favourite, the every-day
  // slot the Zip one.
  WriteTestFile(env.Path("src/b.txt"), "bravo");
  std::vector<std::pair<QString, int>> rebuilt;
  QDateTime during = At("17:00:40");
  // Each rebuild ticks the clock re-entrantly mid-run and restores it; that tick must start
  // nothing, or `rebuilt` and `runs` would hold more.
  QObject::connect(s(), &TFavoritesScheduler::Rebuilt, [&](const QString& a, int r) {
    rebuilt.emplace_back(a, r);
    const QDateTime before = now;
    TickAt(during);  // a tick during the run does nothing
    now = before;
  });
  TickAt(At("16:59:30"));
  TickAt(At("17:00:30"));
  EXPECT_EQ(runs, (std::vector<int>{1, 2}));
  // The afternoon run (kind 1) takes the twice-a-day Lha favourite first, then the every-day run
  // (kind 2) takes the Zip one, both with result 0.
  ASSERT_EQ(rebuilt, (std::vector<std::pair<QString, int>>{{lzh, 0}, {zip, 0}}));
  const std::string list = Sh("unzip -Z1 " + Quote(zip.toStdString()) + " | sort");
  EXPECT_NE(list.find("a.txt"), std::string::npos) << list;
  EXPECT_NE(list.find("b.txt"), std::string::npos) << list;
  // A failing integrity test throws from Sh and fails the test.
  Sh("unzip -tq " + Quote(zip.toStdString()));
  EXPECT_EQ(Ini(defZip, "Update", "LastUpdate"), QString::fromStdString(DateToStr(kDay)));
  EXPECT_EQ(Ini(defZip, "Update", "NextUpdate"), "<none>");
  // After the afternoon run, a twice-a-day favourite's NextUpdate is the next day.
  EXPECT_EQ(Ini(defLzh, "Update", "NextUpdate"), QString::fromStdString(DateToStr(kDay.addDays(1))));

  // The morning slot the next day rebuilds the Lha favourite with its changed source; the Zip
  // favourite, rebuilt today, waits for its own slot.
  rebuilt.clear();
  WriteTestFile(env.Path("lsrc/m.txt"), "lha two, changed");
  during = At("09:00:50", 1);
  TickAt(At("08:59:30", 1));
  TickAt(At("09:00:30", 1));
  ASSERT_EQ(rebuilt, (std::vector<std::pair<QString, int>>{{lzh, 0}}));
  const std::string out = Sh("lhasa t " + Quote(lzh.toStdString()) + " && lhasa l " + Quote(lzh.toStdString()));
  EXPECT_NE(out.find("l.txt"), std::string::npos) << out;
  EXPECT_EQ(Sh("lhasa pq " + Quote(lzh.toStdString()) + " '*m.txt'"), "lha two, changed");
  EXPECT_EQ(Ini(defLzh, "Update", "LastUpdate"), QString::fromStdString(DateToStr(kDay.addDays(1))));
  // After the morning run NextUpdate stays the same day, with the afternoon slot still ahead.
  EXPECT_EQ(Ini(defLzh, "Update", "NextUpdate"), QString::fromStdString(DateToStr(kDay.addDays(1))));
  EXPECT_FALSE(QFile::exists(s()->LogPath()));
}

TEST_F(Rebuilds, WhatCannotBeRebuiltIsLoggedAndLeftAlone) {
  now = At("10:00:00");
  WriteTestFile(env.Path("src/a.txt"), "alpha");
  WriteTestFile(env.Path("src/b.txt"), "bravo");
  const QString zip = env.Path("Fav.zip");
  const QString def = MakeFavorite("Zip", zip, {env.Path("src/a.txt"), env.Path("src/b.txt")}, 2);
  const QByteArray before = ReadTestFile(zip);
  const QString lastBefore = Ini(def, "Update", "LastUpdate");

  // One source gone: logged, the rest is rebuilt.
  QFile::remove(env.Path("src/b.txt"));
  WriteTestFile(env.Path("src/a.txt"), "alpha, changed");
  // The rebuild goes ahead with the sources left: the changed a.txt is taken and b.txt is no
  // longer in the archive.
  s()->ZipItOn(3);
  EXPECT_EQ(LogError(zip), "Missing source: " + env.Path("src/b.txt"));
  EXPECT_EQ(Sh("unzip -p " + Quote(zip.toStdString()) + " '*a.txt'"), "alpha, changed");
  EXPECT_EQ(Sh("unzip -Z1 " + Quote(zip.toStdString())).find("b.txt"), std::string::npos);

  // Every source gone: logged, no job, the archive and its dates as they were.
  QFile::remove(env.Path("src/a.txt"));
  const QByteArray kept = ReadTestFile(zip);
  // LastUpdate is put back to its first value so a change by this run would show.
  TIniFile(def).WriteString("Update", "LastUpdate", lastBefore);
  s()->ZipItOn(3);
  EXPECT_TRUE(LogError(zip).startsWith("Missing source: "));
  EXPECT_EQ(ReadTestFile(zip), kept);
  EXPECT_EQ(Ini(def, "Update", "LastUpdate"), lastBefore);

  // Count 0: nothing happens, the dates never change.
  WriteTestFile(env.Path("src/a.txt"), "alpha");
  // Count 0 gives the run nothing to do: no log and no change to the archive or the dates.
  TIniFile(def).WriteInteger("Contents", "Count", 0);
  s()->ZipItOn(3);
  EXPECT_FALSE(QFile::exists(s()->LogPath()));
  EXPECT_EQ(ReadTestFile(zip), kept);
  EXPECT_EQ(Ini(def, "Update", "LastUpdate"), lastBefore);
  (void)before;
}

TEST_F(Rebuilds, AnArchiveOfAnotherKindKeepsItsBytesWhateverTheLastJobWas) {
  now = At("10:00:00");
  WriteTestFile(env.Path("src/a.txt"), "alpha");
  const QString arj = env.Path("Old.arj");
  Sh("cd src && arj a -y " + Quote(arj.toStdString()) + " a.txt >/dev/null");
  const QByteArray before = ReadTestFile(arj);
  // A definition that says Zip and names the ARJ archive, run after a Zip job.
  const QString def = Definition("Old", {{"Location", "File", arj},
                                         {"Location", "Type", "Zip"},
                                         {"Contents", "Count", "1"},
                                         {"Contents", "File0", env.Path("src/a.txt")},
                                         {"Update", "Frequency", "2"}});
  // The zipper's last format is Zip, so the run cannot lean on it to judge the ARJ file.
  zipper.SetFormat("Zip");
  host.DueList = {def};
  s()->ZipItOn(2);
  EXPECT_EQ(ReadTestFile(arj), before);
  EXPECT_EQ(LogError(arj), "This file is not a Zip, Lha or Bh archive, it was not rebuilt.");
  // The ARJ archive still passes its own tool's test.
  Sh("arj t " + Quote(arj.toStdString()) + " >/dev/null");
  EXPECT_EQ(Ini(def, "Update", "LastUpdate"), "<none>");
}

// An include spec that matches nothing (or the empty mount point of a share) gives a rebuild no
// file: the favourite keeps its archive and its dates, the log says so, and no box stops the run.
TEST_F(Rebuilds, AFavouriteThatTakesNothingKeepsItsArchiveAndIsLoggedWithoutABox) {
  now = At("10:00:00");
  WriteTestFile(env.Path("src/a.txt"), "alpha");
  for (const char* format : {"Zip", "Lha", "Bh"}) {
    SCOPED_TRACE(format);
    // Upper-case extensions for Lha and Bh, lower case for Zip.
    const std::string ext = format == std::string("Zip") ? ".zip" : format == std::string("Lha") ? ".LZH" : ".BH";
    const QString archive = env.Path(QString("Fav-") + format + QString::fromStdString(ext));
    const QString def = MakeFavorite(format, archive, {env.Path("src")}, 2);
    // src holds only a.txt, so "*.doc" leaves the rebuild with no file.
    TIniFile(def).WriteString("Contents", "Include", "*.doc");
    const QByteArray before = ReadTestFile(archive);
    ui.calls.clear();
    std::vector<int> results;
    // Kept so the connection is undone before `results` goes out of scope at the end of the
    // iteration.
    const auto connection = QObject::connect(s(), &TFavoritesScheduler::Rebuilt,
                                             [&](const QString&, int result) { results.push_back(result); });
    host.DueList = {def};
    s()->ZipItOn(2);
    QObject::disconnect(connection);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_NE(results[0], 0);
    EXPECT_EQ(ReadTestFile(archive), before);
    // The streamed message is evaluated only on failure, when ui.calls is not empty.
    EXPECT_TRUE(ui.CallsOf(ScriptedUiService::Kind::Message).empty()) << ui.calls[0].text.toStdString();
    EXPECT_TRUE(LogError(archive).startsWith("The archive could not be rebuilt")) << LogError(archive).toStdString();
    EXPECT_EQ(Ini(def, "Update", "LastUpdate"), "<none>");
    EXPECT_EQ(Ini(def, "Update", "NextUpdate"), "<none>");
    // Removed so each format's run has only its own favourite.
    QFile::remove(def);
  }
}

// An LHA archive named backup.dat is updated under its own name; the unrelated backup.LZH beside
// it, which the format's naming would pick, is never touched.
TEST_F(Rebuilds, AnLhaArchiveUnderAnotherNameIsRebuiltThereAndNothingElse) {
  now = At("10:00:00");
  WriteTestFile(env.Path("src/a.txt"), "alpha");
  // Not an archive; it must keep these exact bytes.
  WriteTestFile(env.Path("backup.LZH"), "my notes, not an archive");
  Sh("cd src && jlha a1 ../backup.dat a.txt >/dev/null");  // level-1 headers, as the writer makes
  const QString archive = env.Path("backup.dat");
  const QString def = Definition("backup", {{"Location", "File", archive},
                                            {"Location", "Type", "Lha"},
                                            {"Contents", "Count", "1"},
                                            {"Contents", "File0", env.Path("src/b.txt")},
                                            {"Update", "Mode", "2"},
                                            {"Update", "Frequency", "2"}});
  // The source is written after the definition and before the run, so the rebuild has a file to
  // add.
  WriteTestFile(env.Path("src/b.txt"), "bravo");
  host.DueList = {def};
  s()->ZipItOn(2);
  EXPECT_EQ(ReadTestFile(env.Path("backup.LZH")), "my notes, not an archive");
  EXPECT_FALSE(QFile::exists(s()->LogPath())) << LogError(archive).toStdString();
  const QString out =
      QString::fromStdString(Sh("lhasa t " + Quote(archive.toStdString()) + " && lhasa l " + Quote(archive.toStdString())));
  EXPECT_TRUE(out.contains("b.txt", Qt::CaseInsensitive)) << out.toStdString();
  EXPECT_EQ(Ini(def, "Update", "LastUpdate"), QString::fromStdString(DateToStr(kDay)));
}

TEST_F(Rebuilds, AVolumeUnmountedAfterTheScanIsLogged) {
  now = At("10:00:00");
  const QString mounted = env.Path("mounts-with-usb"), unmounted = env.Path("mounts-without");
  WriteTestFile(mounted, "/dev/sdz1 /media/parcelon-usb vfat rw 0 0\n");
  WriteTestFile(unmounted, "");
  const QString archive = "/media/parcelon-usb/backup.zip";
  const QString def = Definition("backup", {{"Location", "File", archive},
                                            {"Contents", "Count", "1"},
                                            {"Contents", "File0", env.Path("src")},
                                            {"Update", "Frequency", "2"}});
  // Scan reads the same MountTable as the run, so the volume is present at scan time and gone at
  // run time.
  s()->MountTable = mounted;
  host.Scan();
  ASSERT_EQ(host.DueList, QStringList{def});
  s()->MountTable = unmounted;
  s()->ZipItOn(2);
  EXPECT_EQ(LogError(archive), "This file does not exist. or drive D: not ready");
}

// The scheduler and a rebuild of the same definition read it alike: the filters and Recurse are
// set before the paths are scanned, whatever the format (the setting "Recurse" is on).
TEST_F(Rebuilds, TheSchedulerBuildsWhatARebuildOfTheSameDefinitionBuilds) {
  now = At("10:00:00");
  WriteTestFile(env.Path("src/a.txt"), "alpha");
  WriteTestFile(env.Path("src/b.log"), "bravo");
  WriteTestFile(env.Path("src/sub/c.txt"), "charlie");
  WriteTestFile(env.Path("seed.txt"), "seed");
  // Lists an archive's entry names in lower case, read through the engine's lister rather than the
  // writer.
  auto entries = [](const QString& archive) {
    QStringList names;
    engine::TArcLister lister;
    lister.FileSpec = "*.*";
    lister.OnRead = [&](engine::TAwkMain*, int) { names << QString::fromStdString(lister.FileName).toLower(); };
    lister.SetArchiveFile(archive.toStdString());
    lister.ListArchive();
    return names;
  };
  for (const QString format : {"Zip", "Lha", "Bh"}) {
    SCOPED_TRACE(format.toStdString());
    const QString archive = env.Path("Fav" + format + (format == "Zip" ? ".zip" : format == "Lha" ? ".LZH" : ".BH"));
    zipper.SetFormat(format.toStdString());
    zipper.ResetJob();
    zipper.SetQuiet(true);
    // The seed archive is made without a favourite; the definition below is written by hand.
    zipper.AddPath(env.Path("seed.txt").toStdString());
    zipper.SetArchive(archive.toStdString());
    zipper.Execute(0);
    zipper.SetQuiet(false);
    ASSERT_EQ(zipper.JobResult, 0);
    const QString def = Definition("Fav" + format, {{"Location", "File", archive},
                                                   {"Location", "Type", format},
                                                   {"Contents", "Count", "1"},
                                                   {"Contents", "File0", env.Path("src")},
                                                   {"Contents", "Exclude", "*.log"},
                                                   {"HowTo", "Recurse", "0"},
                                                   {"Update", "Frequency", "2"}});
    host.DueList = {def};
    s()->ZipItOn(3);
    EXPECT_FALSE(QFile::exists(s()->LogPath())) << TIniFile(s()->LogPath()).ReadSections().join(",").toStdString();
    EXPECT_EQ(entries(archive), QStringList{"a.txt"});

    // The same definition rebuilt as a definition opened in the window or by jobprobe.
    EXPECT_EQ(zipper.Rebuild(def.toStdString(), 0), 0);
    EXPECT_EQ(entries(archive), QStringList{"a.txt"});
  }
}

}  // namespace
