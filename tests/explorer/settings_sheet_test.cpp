/*
 * Tests for the settings sheet Tgeneral, run against values stored under HKEY_USERS and a scripted
 * UI service. The service records each message, folder picker and dialog, and plays back answers
 * queued in advance. Stored and Store read and write the settings directly through TRegistry.
 * Shown turns each control into one text, so a table of rows can check a whole sheet at once. Each
 * test gets a fresh TempEnv with the scripted service installed, and most write first-run
 * defaults, open a sheet, change controls and call okClick or reject. They then check the stored
 * values, the start-up entry, the toolbar actions and the recorded UI calls.
 */
#include "explorer/forms/settings_sheet.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include <functional>
#include <variant>

#include "explorer/host/host_form.h"
#include "explorer/host/schedule_times.h"
#include "explorer/host/shell_integration.h"
#include "operations/core/browser_settings.h"
#include "platform/desktop/scripted_ui_service.h"
#include "platform/core/settings_key.h"
#include "platform/core/settings_store.h"
#include "recording_explorer.h"
#include "test_env.h"

using namespace platform;
using Kind = ScriptedUiService::Kind;

namespace {

// Returns an empty QVariant when the subkey or the value is absent, so a missing value can be told
// apart from a stored empty string. Integer data comes back as int and any other type as a string,
// which lets the OK test check the stored type as well as the text.
QVariant Stored(const QString& subkey, const QString& name)
{
    // Opening read-only means a lookup never creates the subkey it asks about.
    TRegistry reg(HKEY_USERS);
    if (!reg.OpenKeyReadOnly(SettingsSubkey(subkey)) || !reg.ValueExists(name))
        return QVariant();
    if (reg.GetDataType(name) == TRegDataType::rdInteger)
        return reg.ReadInteger(name);
    return reg.ReadString(name);
}

// Only an Int QVariant is written as integer data; QString("1") or QString("yes") is written as
// text, which is how the tests build an older file whose Booleans were stored as strings.
void Store(const QString& subkey, const QString& name, const QVariant& value)
{
    TRegistry reg(HKEY_USERS);
    // ASSERT_TRUE in a void helper ends only this call on failure, not the test; the true argument
    // lets the subkey be created.
    ASSERT_TRUE(reg.OpenKey(SettingsSubkey(subkey), true));
    if (value.typeId() == QMetaType::Int)
        reg.WriteInteger(name, value.toInt());
    else
        reg.WriteString(name, value.toString());
}

// What a control shows, as text: check boxes "1"/"0", lists their text, masked fields trimmed.
QString Shown(Tgeneral& sheet, const char* name)
{
    // The control is found by object name, so each row's name must match the sheet's objectName
    // exactly.
    QObject* o = sheet.findChild<QObject*>(name);
    if (auto* box = qobject_cast<QCheckBox*>(o))
        return box->isChecked() ? "1" : "0";
    // A time field with no digits reads back as only its separator ":" once trimmed; that is
    // mapped to "" so an unset time compares as empty.
    if (auto* edit = qobject_cast<QLineEdit*>(o))
        return Tgeneral::MaskedText(edit).trimmed() == ":" ? "" : Tgeneral::MaskedText(edit).trimmed();
    // The day list is compared by index (for example "5"), every other list by its visible text.
    if (auto* list = qobject_cast<QComboBox*>(o))
        return list == sheet.day ? QString::number(list->currentIndex()) : list->currentText();
    if (auto* slider = qobject_cast<QSlider*>(o))
        return QString::number(slider->value());
    if (auto* label = qobject_cast<QLabel*>(o))
        return label->text();
    // The format choice is none of the cast types, so it is matched by pointer and reported as the
    // text of the checked button in formatItems.
    if (o == static_cast<QObject*>(sheet.format))
        return sheet.formatItems->checkedButton()->text();
    // ADD_FAILURE does not stop the test, and the empty result also makes that row's comparison
    // fail.
    ADD_FAILURE() << "no control " << name;
    return {};
}

struct Row {
    const char* control;
    QString shown;
};

// Each row's control name is streamed with its failure, so a mismatch names the control.
void ExpectShown(Tgeneral& sheet, std::initializer_list<Row> rows)
{
    for (const Row& row : rows)
        EXPECT_EQ(Shown(sheet, row.control), row.shown) << row.control;
}

// Members are built in declaration order and destroyed in reverse, so use is built after ui and
// destroyed before the service it was given.
class SettingsSheet : public ::testing::Test {
protected:
    TempEnv env;
    ScriptedUiService ui;
    ScopedUiService use{ui};
};

TEST_F(SettingsSheet, FirstRunDefaultsShowInEveryControlAndTheStartupEntryFollowsThem)
{
    ASSERT_TRUE(WriteFirstRunDefaults());
    // Autostart must start off, so the check further down shows that opening the sheet turned it
    // on.
    ASSERT_FALSE(shell::AutostartOn());
    Tgeneral sheet;
    // An empty stored download folder shows the browser's.
    const QString browser = QString::fromStdString(IEDownloadFolder());
    // Label7 shows the same "6" as the Compression slider, and day shows index 5 from the
    // first-run defaults.
    ExpectShown(sheet, {{"autorun", "1"}, {"Open", "0"}, {"path", browser}, {"UpPath", ""}, {"format", "Zip"},
                        {"defaultpath", ""}, {"Clearit", "0"}, {"am", "09:00"}, {"pm", "05:00"}, {"Time", "05:00"},
                        {"ampm", "pm"}, {"day", "5"}, {"Compression", "6"}, {"Label7", "6"}, {"IFld", "1"},
                        {"Ifldr", "0"}, {"RFLD", "1"}, {"Hidden", "0"}, {"keep", "1"}, {"Exclude", ""},
                        {"Encoded", "UUencode"}, {"Size", "0"}});
    // Clear stays disabled while the extract folder (defaultpath) is empty.
    EXPECT_FALSE(sheet.Clearit->isEnabled());
    EXPECT_TRUE(shell::AutostartOn()) << "Run \"Auto\" = \"Yes\" writes the start-up entry when the sheet opens";
    EXPECT_EQ(sheet.windowTitle(), "Properties");
    // "Default " keeps its trailing space because tab texts are compared exactly.
    const QStringList pages = {"General", "Default ", "Schedule", "Parameters", "Encoding"};
    ASSERT_EQ(sheet.PageControl1->count(), pages.size());
    for (int i = 0; i < pages.size(); ++i)
        EXPECT_EQ(sheet.PageControl1->tabText(i), pages[i]);
    // Moving to page 3 before show makes the next check prove that showing the sheet returns it to
    // TabSheet1.
    sheet.PageControl1->setCurrentIndex(3);
    sheet.show();
    EXPECT_EQ(sheet.PageControl1->currentWidget(), sheet.TabSheet1) << "the sheet opens on General";
}

TEST_F(SettingsSheet, AnEmptyOrOlderSettingsFileShowsTheSheetDefaults)
{
    // Nothing at all; then an older file whose Booleans are missing or were stored as texts:
    // the sheet opens either way and shows what it shows without a value.
    const std::vector<std::function<void()>> files = {
        [] {},
        [] {
            // Compression is stored as an integer and is read back (3). The other values are
            // strings where the sheet expects other data, and each of them falls back to its
            // default.
            Store("Standard", "Compression", 3);
            Store("Folder", "Open", QString("yes"));
            Store("Extract", "Path", QString("/somewhere"));
            Store("Extract", "Clear", QString("1"));
            Store("Time\\EveryWeek", "Day", QString("Monday"));
            Store("Encoding", "Maxsize", QString("big"));
        },
    };
    // Both cases share one TempEnv; the first writes nothing, so the second only adds to an empty
    // store.
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        files[i]();
        Tgeneral sheet;
        ExpectShown(sheet, {{"autorun", "0"}, {"Open", "0"}, {"path", ""}, {"UpPath", ""}, {"format", "Zip"},
                            {"Clearit", "0"}, {"am", ""}, {"pm", ""}, {"Time", ""}, {"ampm", ""}, {"day", "0"},
                            {"IFld", "1"}, {"Ifldr", "0"}, {"RFLD", "1"}, {"Hidden", "0"}, {"Exclude", ""},
                            {"Encoded", ""}, {"Size", ""}});
        // Keep shows checked only without any stored parameters; with them a missing Keep is off.
        EXPECT_EQ(Shown(sheet, "keep"), i == 0 ? "1" : "0");
        // With no stored value the slider shows 6; the integer 3 written in the second case is
        // shown as is.
        EXPECT_EQ(Shown(sheet, "Compression"), i == 0 ? "6" : "3");
        EXPECT_FALSE(shell::AutostartOn()) << "without Run \"Auto\" the start-up entry is left alone";
    }
}

TEST_F(SettingsSheet, OkWritesEveryControlToItsSettingAndTheHostReadsThemAgain)
{
    ASSERT_TRUE(WriteFirstRunDefaults());
    QMainWindow explorer;
    auto* bar = explorer.addToolBar("Files");
    // The sheet gets the explorer window as its second argument; these object names are what tie
    // the actions to it. The upload action starts disabled so the later check shows that OK
    // enables it.
    QAction* lastDownload = bar->addAction("Display last downloaded files ");
    lastDownload->setObjectName("Lastdownload");
    QAction* lastUpload = bar->addAction("Display last  uploaded files");
    lastUpload->setObjectName("Lastupload");
    lastUpload->setEnabled(false);
    const QString down = env.Path("down"), up = env.Path("up"), out = env.Path("out");
    for (const QString& f : {down, up, out})
        QDir().mkpath(f);

    // The sheet lives in the inner block, so it is destroyed before the count and the stored
    // values are checked.
    int reinits = 0;
    {
        Tgeneral sheet(nullptr, &explorer);
        sheet.OnReinit = [&] { ++reinits; };
        sheet.autorun->setChecked(false);
        sheet.Open->setChecked(true);
        sheet.path->setText(down);
        sheet.UpPath->setText(up);
        // Button id 2 of formatItems is saved as "Bh", as the table below expects.
        sheet.formatItems->button(2)->setChecked(true);
        sheet.defaultpath->setText(out);
        sheet.Clearit->setChecked(true);
        sheet.am->setText("07:15");
        sheet.pm->setText("11:45");
        sheet.Time->setText("12:00");
        sheet.ampm->setCurrentIndex(0);
        sheet.day->setCurrentIndex(3);
        sheet.Compression->setValue(0);
        // Label7 follows the slider at once, before OK.
        EXPECT_EQ(sheet.Label7->text(), "0");
        sheet.IFld->setChecked(false);
        sheet.Ifldr->setChecked(true);
        sheet.RFLD->setChecked(false);
        sheet.Hidden->setChecked(true);
        sheet.keep->setChecked(false);
        sheet.Exclude->setText("*.bak *.tmp");
        sheet.Encoded->setCurrentIndex(2);
        sheet.Size->setText("123456");
        ASSERT_TRUE(sheet.okClick());
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
    }
    EXPECT_EQ(reinits, 1);
    // The twice-a-day times gain a suffix from their field: "07:15" in am gives "07:15AM" and
    // "11:45" in pm gives "11:45PM".
    EXPECT_EQ(TwiceADayTime1(), "07:15AM") << "the scheduler has the new times";
    EXPECT_EQ(TwiceADayTime2(), "11:45PM");
    // String literals here make QString variants and plain numbers Int variants; that type decides
    // which stored type each row expects.
    const struct {
        const char* subkey;
        const char* name;
        QVariant value;
    } table[] = {
        {"Run", "Auto", "No"},
        {"Folder", "Open", 1},
        {"Download", "Path", down},
        {"Upload", "Path", up},
        {"Format", "Default", "Bh"},
        {"Extract", "Path", out},
        {"Extract", "Clear", 1},
        {"Time\\TwiceADay", "Time1", "07:15"},
        {"Time\\TwiceADay", "Time2", "11:45"},
        {"Time\\EveryDay", "Time", "12:00"},
        {"Time\\EveryDay", "AmPm", "am"},
        {"Time\\EveryWeek", "Day", 3},
        {"Standard", "Compression", 0},
        {"Standard", "UsePaths", 0},
        {"Standard", "IncludeDirectoryEntries", 1},
        {"Standard", "Recurse", 0},
        {"Standard", "IncludeHiddenFiles", 1},
        {"Standard", "Keep", 0},
        {"Standard", "Exclude", "*.bak *.tmp"},
        {"Encoding", "Format", "Quoted Printable"},
        {"Encoding", "Maxsize", 123456},
    };
    for (const auto& row : table) {
        const QVariant v = Stored(row.subkey, row.name);
        // Int rows must be stored as integer data and all others as strings, so "0" written as
        // text would fail here even with the right digits.
        EXPECT_EQ(v.typeId(), row.value.typeId() == QMetaType::Int ? QMetaType::Int : QMetaType::QString)
            << row.subkey << " " << row.name;
        EXPECT_EQ(v.toString(), row.value.toString()) << row.subkey << " " << row.name;
    }
    // Auto was saved as "No", so no start-up entry remains.
    EXPECT_FALSE(shell::AutostartOn());
    EXPECT_TRUE(lastDownload->isEnabled());
    EXPECT_TRUE(lastUpload->isEnabled());

    // Opened again, the sheet shows what was saved.
    Tgeneral again;
    ExpectShown(again, {{"autorun", "0"}, {"Open", "1"}, {"path", down}, {"UpPath", up}, {"format", "Bh"},
                        {"defaultpath", out}, {"Clearit", "1"}, {"am", "07:15"}, {"pm", "11:45"}, {"Time", "12:00"},
                        {"ampm", "am"}, {"day", "3"}, {"Compression", "0"}, {"Label7", "0"}, {"IFld", "0"},
                        {"Ifldr", "1"}, {"RFLD", "0"}, {"Hidden", "1"}, {"keep", "0"}, {"Exclude", "*.bak *.tmp"},
                        {"Encoded", "Quoted Printable"}, {"Size", "123456"}});

    // Clear is only kept with a folder; a blank size means no splitting.
    again.defaultpath->clear();
    again.Clearit->setChecked(true);
    again.Size->clear();
    ASSERT_TRUE(again.okClick());
    EXPECT_EQ(Stored("Extract", "Clear").toInt(), 0);
    EXPECT_EQ(Stored("Encoding", "Maxsize"), QVariant(0));
    EXPECT_TRUE(shell::AutostartOn() == false);
}

// The cases reject hours 13 and 00, minute 60, an empty field and "1:", and accept 12:59 and
// 01:00.
TEST_F(SettingsSheet, AnInvalidTimeKeepsTheSheetOpenAndWritesNothing)
{
    ASSERT_TRUE(WriteFirstRunDefaults());
    const struct {
        const char* field;
        const char* text;
        bool valid;
    } cases[] = {
        {"am", "13:00", false}, {"am", "00:30", false}, {"pm", "12:60", false}, {"pm", "", false},
        {"Time", "1:", false},  {"Time", "12:59", true}, {"am", "01:00", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        // The scripted service outlives each case, so its recorded calls are cleared before every
        // new sheet.
        ui.calls.clear();
        int reinits = 0;
        Tgeneral sheet;
        sheet.OnReinit = [&] { ++reinits; };
        // The new download path is a marker: it reaches the store only when OK succeeds.
        sheet.path->setText(env.Path("new-download"));
        auto* field = sheet.findChild<QLineEdit*>(c.field);
        field->setText(c.text);
        EXPECT_EQ(sheet.okClick(), c.valid);
        EXPECT_EQ(Stored("Download", "Path").toString() == env.Path("new-download"), c.valid);
        EXPECT_EQ(reinits, c.valid ? 1 : 0);
        if (c.valid) {
            EXPECT_TRUE(ui.CallsOf(Kind::Message).empty());
            // Put the first-run folder back for the next case.
            Store("Download", "Path", QString());
            continue;
        }
        EXPECT_EQ(sheet.result(), QDialog::Rejected) << "the sheet stays open";
        const auto messages = ui.CallsOf(Kind::Message);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "This is not a valid time");
        EXPECT_EQ(messages[0].caption, "Parcelon");
        EXPECT_EQ(messages[0].icon, MsgIcon::Error);
        EXPECT_EQ(messages[0].owner, "general");
        // After the message the sheet shows TabSheet2, the page whose time fields the Tab test
        // below also uses.
        EXPECT_EQ(sheet.PageControl1->currentWidget(), sheet.TabSheet2);
        // The exit check of the field says the same.
        ui.calls.clear();
        // The exit handler of the bad field also returns false and shows the same single message.
        if (std::string(c.field) == "am")
            EXPECT_FALSE(sheet.amExit());
        else if (std::string(c.field) == "pm")
            EXPECT_FALSE(sheet.pmExit());
        else
            EXPECT_FALSE(sheet.TimeExit());
        EXPECT_EQ(ui.CallsOf(Kind::Message).size(), 1u);
    }
}

// Every value is stored but empty, with no first-run defaults, so each one falls back to the
// sheet's own default. That gives 08:00 for the morning time where the first-run defaults give
// 09:00.
TEST_F(SettingsSheet, StoredButEmptyValuesTakeTheSheetDefaults)
{
    Store("Time\\TwiceADay", "Time1", QString());
    Store("Time\\TwiceADay", "Time2", QString());
    Store("Time\\EveryDay", "Time", QString());
    Store("Time\\EveryDay", "AmPm", QString());
    Store("Download", "Path", QString());
    QDir().mkpath(env.Path("home/Downloads"));
    Tgeneral sheet;
    ExpectShown(sheet, {{"am", "08:00"}, {"pm", "05:00"}, {"Time", "05:00"}, {"ampm", "pm"}});
    const QString browser = QString::fromStdString(IEDownloadFolder());
    ASSERT_FALSE(browser.isEmpty());
    EXPECT_EQ(sheet.path->text(), browser);
    // OK saves the values shown, so the fallback folder and times are written back.
    ASSERT_TRUE(sheet.okClick());
    EXPECT_EQ(Stored("Download", "Path").toString(), browser) << "the browser's folder is saved on OK";
    EXPECT_EQ(Stored("Time\\TwiceADay", "Time1").toString(), "08:00");
}

TEST_F(SettingsSheet, FolderChecksAndBrowseButtonsUseTheFolderPicker)
{
    QMainWindow explorer;
    auto* bar = explorer.addToolBar("Files");
    QAction* lastDownload = bar->addAction("d");
    lastDownload->setObjectName("Lastdownload");
    QAction* lastUpload = bar->addAction("u");
    lastUpload->setObjectName("Lastupload");
    const QString start = env.Path("downloads"), chosen = env.Path("chosen");
    QDir().mkpath(start);
    QDir().mkpath(chosen);
    Tgeneral sheet(nullptr, &explorer);

    // A missing upload folder: the message, then the picker for the upload field.
    sheet.path->setText(start);
    sheet.UpPath->setText(env.Path("missing"));
    // The answer is queued before the exit check because that check opens the picker at once.
    ui.AnswerFile(chosen);
    // A missing upload folder gives the message and then the picker. The picked folder replaces
    // the field and the upload action is enabled again.
    sheet.UpPathExit();
    auto messages = ui.CallsOf(Kind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Folder does not exist");
    EXPECT_EQ(messages[0].owner, "general");
    EXPECT_EQ(sheet.UpPath->text(), chosen);
    EXPECT_EQ(sheet.path->text(), start);
    EXPECT_TRUE(lastUpload->isEnabled()) << "enabled again after the picker";

    // An existing folder: no message, the button waits for OK.
    ui.calls.clear();
    // An existing folder gives no message, but the download action stays disabled until OK.
    sheet.pathExit();
    EXPECT_TRUE(ui.CallsOf(Kind::Message).empty());
    EXPECT_FALSE(lastDownload->isEnabled());

    // All three Browse buttons start on the download folder; Cancel keeps the field.
    ui.calls.clear();
    sheet.UpPath->clear();
    ui.AnswerFile(chosen);
    ui.AnswerFile(chosen);
    // Queued answers are used in click order: Button2 and Button3 get the chosen folder and Browse
    // gets the cancel. The checks after show which field each button filled.
    ui.AnswerFile({});
    QTest::mouseClick(sheet.Button2, Qt::LeftButton);
    // Clear is still disabled after Button2, so Button2 did not fill the extract folder.
    EXPECT_FALSE(sheet.Clearit->isEnabled());
    QTest::mouseClick(sheet.Button3, Qt::LeftButton);
    QTest::mouseClick(sheet.Browse, Qt::LeftButton);
    const auto pickers = ui.CallsOf(Kind::Folder);
    ASSERT_EQ(pickers.size(), 3u);
    EXPECT_EQ(pickers[0].file.folder, start);
    for (const auto& p : pickers) {
        EXPECT_EQ(p.caption, "Browse");
        EXPECT_EQ(p.file.folder, start);
    }
    EXPECT_EQ(sheet.path->text(), start) << "a cancelled picker keeps the field";
    EXPECT_EQ(sheet.UpPath->text(), chosen);
    EXPECT_EQ(sheet.defaultpath->text(), chosen);
    EXPECT_TRUE(sheet.Clearit->isEnabled());

    // Emptying the extract folder unchecks and disables Clear.
    sheet.Clearit->setChecked(true);
    sheet.defaultpath->clear();
    // Clearing the extract folder and leaving it unchecks Clear and disables it, even though it
    // was checked just before.
    sheet.defaultpathExit();
    EXPECT_FALSE(sheet.Clearit->isChecked());
    EXPECT_FALSE(sheet.Clearit->isEnabled());
}

// OK checks the typed download and upload folders as leaving them does: a folder that does not
// exist is never saved; the picker's folder is, and a cancelled picker keeps the sheet open.
TEST_F(SettingsSheet, OkChecksTheTypedFoldersAsLeavingThemDoes)
{
    const QString chosen = env.Path("chosen");
    QDir().mkpath(chosen);
    // Stored but empty times show the sheet's own valid defaults.
    for (const auto& [key, name] : {std::pair{"Time\\TwiceADay", "Time1"}, {"Time\\TwiceADay", "Time2"},
                                    {"Time\\EveryDay", "Time"}, {"Time\\EveryDay", "AmPm"}})
        Store(key, name, QString());
    // The stored folders are cleared so that only the field typed in below holds a folder.
    Store("Download", "Path", QString());
    Store("Upload", "Path", QString());
    const struct {
        const char* field;
        QString answer;  // the picker's folder, empty for Cancel
        bool saved;
    } cases[] = {{"path", chosen, true}, {"UpPath", chosen, true}, {"path", {}, false}, {"UpPath", {}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + (c.saved ? " picked" : " cancelled"));
        ui.calls.clear();
        Tgeneral sheet;
        sheet.path->clear();
        sheet.UpPath->clear();
        // Only one field gets the missing path; the other is left empty and gives no message of
        // its own, which is why exactly one message and one picker are expected.
        QTest::keyClicks(sheet.findChild<QLineEdit*>(c.field), env.Path("missing"));
        // One answer is queued for the single picker that OK opens. An empty answer cancels it,
        // and then nothing is saved and okClick returns false.
        ui.AnswerFile(c.answer);
        EXPECT_EQ(sheet.okClick(), c.saved);
        const auto messages = ui.CallsOf(Kind::Message);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "Folder does not exist");
        EXPECT_EQ(ui.CallsOf(Kind::Folder).size(), 1u);
        const QString key = std::string(c.field) == "path" ? "Download" : "Upload";
        EXPECT_EQ(Stored(key, "Path").toString(), c.saved ? chosen : QString());
        // The stored folder is emptied again so the next case starts clean.
        Store(key, "Path", QString());
    }
}

// The Tab key only moves focus in an active window, so the sheet is shown, activated and awaited
// before typing.
TEST_F(SettingsSheet, LeavingATimeFieldWithTabChecksIt)
{
    ASSERT_TRUE(WriteFirstRunDefaults());
    Tgeneral sheet;
    sheet.show();
    sheet.activateWindow();
    sheet.PageControl1->setCurrentWidget(sheet.TabSheet2);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    sheet.pm->setFocus();
    sheet.pm->setText("99:99");
    // Leaving the field with Tab runs its exit check; the focus is then put back on pm.
    QTest::keyClick(sheet.pm, Qt::Key_Tab);
    const auto messages = ui.CallsOf(Kind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "This is not a valid time");
    EXPECT_TRUE(sheet.pm->hasFocus()) << "the focus goes back to the field";
}

TEST_F(SettingsSheet, CancelKeepsTheSettingsButTheStartupEntryFollowsTheStoredChoice)
{
    ASSERT_TRUE(WriteFirstRunDefaults());
    // The stored choice is No while the start-up entry is on, so the check after the block shows
    // that opening the sheet applied the stored choice.
    Store("Run", "Auto", QString("No"));
    ASSERT_TRUE(shell::SetAutostart(true));
    {
        Tgeneral sheet;
        sheet.Compression->setValue(1);
        sheet.path->setText("/elsewhere");
        // Rejecting the sheet writes none of the changed controls, so compression stays at 6 and
        // the download path stays empty.
        sheet.reject();
    }
    EXPECT_FALSE(shell::AutostartOn()) << "opening the sheet wrote the stored choice";
    EXPECT_EQ(Stored("Standard", "Compression"), QVariant(6));
    EXPECT_EQ(Stored("Download", "Path"), QVariant(QString()));
}

TEST_F(SettingsSheet, ThePropertiesCommandShowsTheSheetAndTheHostReadsTheNewFolders)
{
    // Dialog answers are used in order; this first one cancels the prompt shown during FormCreate.
    ui.AnswerDialog(int(mrCancel));  // the association prompt
    RecordingExplorer explorer;
    TForm1 host(&explorer);
    host.FormCreate();
    host.OnProperties = [&host] { ShowSettingsSheet(host); };
    const QString down = env.Path("dl"), out = env.Path("x");
    QDir().mkpath(down);
    QDir().mkpath(out);
    // The queued callback gets the sheet as its dialog, fills it, presses OK, and returns the
    // sheet's result as the dialog's outcome.
    ui.AnswerDialog([&](QDialog& d) {
        auto& sheet = dynamic_cast<Tgeneral&>(d);
        EXPECT_EQ(sheet.windowTitle(), "Properties");
        sheet.path->setText(down);
        sheet.defaultpath->setText(out);
        sheet.Clearit->setChecked(true);
        sheet.am->setText("06:30");
        sheet.okClick();
        return d.result();
    });
    // The click runs OnProperties, which shows the sheet through the scripted dialog call.
    host.ProperiesClick();
    // The recorded dialog is identified as "general", the same name the sheet's messages give as
    // their owner.
    EXPECT_EQ(ui.CallsOf(Kind::Dialog).back().text, "general");
    EXPECT_EQ(host.DownloadFolder, down);
    EXPECT_EQ(host.ExtractFolder, out);
    EXPECT_TRUE(host.ClearExtractFolder);
    // The host reads the morning time back with its AM suffix: "06:30" becomes "06:30AM".
    EXPECT_EQ(host.MorningTime, "06:30AM");
}

}  // namespace
