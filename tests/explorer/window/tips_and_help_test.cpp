// The tip of the day: the tips as the program carries them, the dialog's walk round them, and
// the Tips command and the start-up keeping Tip "Mode" in step with the dialog's check box.
// The help file: built beside the program with a section for every help context, opened by the
// window's Help commands and F1, by F1 in the dialogs and by the console's help button.
#include "explorer/forms/console_form.h"
#include "explorer/host/explorer_link.h"
#include "explorer/window/explorer_window.h"
#include "explorer/forms/filter_dialog.h"
#include "explorer/forms/find_file_dialog.h"
#include "explorer/forms/settings_sheet.h"
#include "explorer/forms/tip_of_the_day.h"
#include "platform/desktop/launcher.h"
#include "tests/builders/scoped_env.h"
#include "tests/builders/shell.h"
#include "platform/desktop/scripted_ui_service.h"
#include "platform/core/settings_key.h"
#include "platform/core/settings_store.h"
#include "platform/core/work_folders.h"
#include "tests/builders/temp_folder.h"
#include "tests/explorer/window/window_test_app.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QFile>
#include <QKeyEvent>
#include <QToolButton>

#include <memory>
#include <optional>

using Kind = platform::ScriptedUiService::Kind;

namespace {

using window_test::App;

// Tip "Mode" as stored; nullopt when missing.
std::optional<QString> StoredMode()
{
    platform::TRegistry reg(platform::HKEY_USERS);
    if (!reg.OpenKeyReadOnly(SettingsSubkey("Tip")) || !reg.ValueExists("Mode"))
        return std::nullopt;
    return reg.ReadString("Mode");
}

void StoreMode(const std::optional<QString>& mode)
{
    platform::TRegistry reg(platform::HKEY_USERS);
    reg.OpenKey(SettingsSubkey("Tip"), true);
    if (mode)
        reg.WriteString("Mode", *mode);
    else
        reg.DeleteValue("Mode");
}

class Tips : public ::testing::Test {
protected:
    test_support::ScopedEnv env;
    void SetUp() override
    {
        App();
        const std::string root = folder.path().string();
        env.Set("PARCELON_HOME", root + "/home");
        env.Set("PARCELON_CONFIG", root + "/config");
        platform::EnsureWorkFolders();
        WriteFirstRunDefaults();
        installed.emplace(ui);
    }
    void TearDown() override { installed.reset(); }

    // The next tip dialog: what it showed when it opened, then the check box set to `keepOn`.
    struct Seen {
        bool shown = false;
        bool checkedAtOpen = false;
        bool parented = false;
    };
    std::shared_ptr<Seen> AnswerTip(bool keepOn)
    {
        auto seen = std::make_shared<Seen>();
        ui.AnswerDialog([seen, keepOn](QDialog& d) {
            seen->shown = true;
            seen->checkedAtOpen = d.findChild<QCheckBox*>("ShowTips")->isChecked();
            seen->parented = d.parentWidget() != nullptr;
            d.findChild<QCheckBox*>("ShowTips")->setChecked(keepOn);
            d.findChild<QPushButton*>("CloseTip")->click();
            return d.result();
        });
        return seen;
    }
    int TipDialogs() const
    {
        int n = 0;
        for (const auto& c : ui.CallsOf(Kind::Dialog))
            n += c.text == "TipOfTheDay1";
        return n;
    }

    test_support::TempFolder folder{"parcelon-tips"};
    platform::ScriptedUiService ui;
    std::optional<platform::ScopedUiService> installed;
};

TEST_F(Tips, TheProgramCarriesTheFortyNineTipsWordForWord)
{
    const QStringList tips = TipsOfTheDay();
    ASSERT_EQ(tips.size(), 49);
    // First, last, and those whose doubled or trailing blanks an editor would lose.
    const struct {
        int number;
        const char* text;
    } table[] = {
        {1, "Unique feature : when you delete a file from an archive file, you can retrieve it in the Recycled bin"},
        {6, "If a Setup or Install program is detected  you can install the software directly from the Archive file"},
        {10, "You can access to the New function, from anywhere,  with ALT+N"},
        {12, "You have 3 ways to activate the Parcelnav :  the menu of the tray icon, ALT+Shift+Z, or double click "
             "on the tray icon."},
        {17, "You can extract one or more files from an opened archive file by dragging the selection from the file "
             "contents view to the folder of you choice "},
        {27, "With the reverse engeneering concept you can keep the definition of an external archive file to use "
             "it later"},
        {36, "You can define permanent excluding specification (*.bak *.tmp...) "},
        {40, "You can access to a file included in an archive file with a double click "},
        {49, "You can find quickly the downloaded since the last day files in the popup menu attached to the download "
             "button (even if there are not archive file)"},
    };
    for (const auto& row : table)
        EXPECT_EQ(tips[row.number - 1].toStdString(), row.text) << "tip " << row.number;
    for (const QString& tip : tips)
        EXPECT_FALSE(tip.trimmed().isEmpty());
}

TEST_F(Tips, TheDialogShowsOneTipOnItsPanelAndWalksRoundThem)
{
    const QStringList tips = TipsOfTheDay();
    TTipOfTheDay dialog(tips, 47);
    EXPECT_EQ(dialog.windowTitle(), "Tip of the Day");
    EXPECT_EQ(dialog.Title->text(), "Did you know...");
    EXPECT_TRUE(dialog.font().bold());
    EXPECT_TRUE(dialog.ShowTips->isChecked());
    // The colour 15532031 the system stored as blue, green, red: a pale cream.
    EXPECT_EQ(dialog.findChild<QWidget*>("TipPanel")->palette().color(QPalette::Window), QColor(255, 255, 236));
    EXPECT_EQ(dialog.TipText->text(), tips[47]);

    // Next from the last tip comes back to the first; Previous from the first goes to the last.
    const struct {
        QPushButton* button;
        int expected;
    } walk[] = {{dialog.NextTip, 48}, {dialog.NextTip, 0}, {dialog.NextTip, 1}, {dialog.PreviousTip, 0},
                {dialog.PreviousTip, 48}};
    for (const auto& step : walk) {
        step.button->click();
        EXPECT_EQ(dialog.Current(), step.expected);
        EXPECT_EQ(dialog.TipText->text(), tips[step.expected]);
    }
    dialog.CloseTip->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(Tips, TheTipsCommandStartsFromTipModeAndWritesTheCheckBoxBack)
{
    const struct {
        std::optional<QString> mode;
        bool keepOn;
        bool checkedAtOpen;
        const char* written;
    } table[] = {
        {QString("Yes"), true, true, "Yes"},  {QString("Yes"), false, true, "No"},
        {QString("No"), false, false, "No"},  {QString("No"), true, false, "Yes"},
        {QString("yes"), false, false, "No"}, {std::nullopt, true, false, "Yes"},
    };
    TExplorer2 window;
    window.show();
    for (const auto& row : table) {
        StoreMode(row.mode);
        auto seen = AnswerTip(row.keepOn);
        // The Help toolbar's Tips button.
        window.findChild<QAction*>("IDEA")->trigger();
        ASSERT_TRUE(seen->shown) << row.mode.value_or("(none)").toStdString();
        EXPECT_EQ(seen->checkedAtOpen, row.checkedAtOpen) << row.mode.value_or("(none)").toStdString();
        EXPECT_TRUE(seen->parented);
        EXPECT_EQ(StoredMode(), QString(row.written)) << row.mode.value_or("(none)").toStdString();
    }
    EXPECT_EQ(TipDialogs(), int(std::size(table)));
    EXPECT_TRUE(ui.CallsOf(Kind::Message).empty());
}

TEST_F(Tips, AtStartTheWindowShowsTheTipOnlyWhenAskedAndAnswersTheCheckBox)
{
    std::unique_ptr<ExplorerLink> link(CreateExplorerWindow());
    // Tips off: no dialog, and they stay off.
    EXPECT_FALSE(link->TipAtStart(false));
    EXPECT_EQ(TipDialogs(), 0);
    // Tips on: the dialog, on its own before the window shows; its check box answers.
    const struct {
        bool keepOn;
    } table[] = {{true}, {false}};
    for (const auto& row : table) {
        auto seen = AnswerTip(row.keepOn);
        EXPECT_EQ(link->TipAtStart(true), row.keepOn);
        EXPECT_TRUE(seen->shown);
        EXPECT_TRUE(seen->checkedAtOpen);
        EXPECT_FALSE(seen->parented);
    }
    EXPECT_EQ(TipDialogs(), 2);
}

class Help : public Tips {
protected:
    void SetUp() override
    {
        Tips::SetUp();
        env.Set("PARCELON_PROGRAM_DIR", PARCELON_PROGRAM_DIR);
        launching.emplace(launcher);
    }
    void TearDown() override
    {
        launching.reset();
        Tips::TearDown();
    }
    // The launcher's calls as "FILE#SECTION ...", FILE relative to the program's folder.
    std::string Opened() const
    {
        QStringList out;
        for (const auto& c : launcher.calls) {
            EXPECT_EQ(c.kind, platform::RecordingLauncher::Kind::Open);
            out << QString(c.target).remove(QString(PARCELON_PROGRAM_DIR) + "/") + "#" + c.args.value(0);
        }
        return out.join(' ').toStdString();
    }
    static void PressF1(QWidget* target)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }
    platform::RecordingLauncher launcher;
    std::optional<platform::ScopedLauncher> launching;
};

TEST_F(Help, TheBuildPutsTheManualBesideTheProgramWithASectionPerHelpContext)
{
    QFile manual(QString(PARCELON_PROGRAM_DIR) + "/Parcelonhelp.html");
    ASSERT_TRUE(manual.open(QIODevice::ReadOnly)) << manual.fileName().toStdString();
    const QString html = QString::fromUtf8(manual.readAll());
    // The settings sheet, the explorer, the console, the new-archive and extract dialogs, the viewer.
    for (int context : {1, 3, 10, 45, 50, 68})
        EXPECT_TRUE(html.contains(QString("id=\"context-%1\"").arg(context))) << context;
}

TEST_F(Help, TheWindowsHelpCommandsOpenTheContentsAndEachDialogItsSection)
{
    TExplorer2 window;
    window.show();
    // Help > Help (F1) and the Help toolbar's button: the top of the file.
    EXPECT_EQ(window.findChild<QAction*>("Help4")->shortcut(), QKeySequence(Qt::Key_F1));
    window.findChild<QAction*>("Help4")->trigger();
    window.findChild<QAction*>("Help")->trigger();
    EXPECT_EQ(Opened(), "Parcelonhelp.html# Parcelonhelp.html#");

    // F1 in the New archive and Extract dialogs. (Keys sent by hand are offered to the shortcuts
    // of the active window first: the explorer, whose F1 would answer, steps back as it does
    // when a dialog of its own is active.)
    launcher.calls.clear();
    window.hide();
    auto pressF1 = [](QDialog& d) {
        PressF1(&d);
        return int(QDialog::Rejected);
    };
    ui.AnswerDialog(pressF1);
    window.NewClick();
    const QString archive = QString::fromStdString((folder.path() / "a.zip").string());
    ASSERT_EQ(test_support::RunShell("cd " + test_support::Quote(folder.path().string()) +
                                     " && echo alpha > a.txt && zip -q a.zip a.txt"),
              0);
    window.OpenFolderListItem(archive);
    ui.AnswerDialog(pressF1);
    window.ExtractClick();
    EXPECT_EQ(Opened(), "Parcelonhelp.html#context-45 Parcelonhelp.html#context-50");

    // The console, the settings sheet, the filter and Find file (these two tell of the
    // explorer's section): F1; the console's own help button.
    launcher.calls.clear();
    Tcommand console;
    Tgeneral sheet;
    Tfilterform filter;
    Tfindfile find;
    for (QWidget* form : std::initializer_list<QWidget*>{&console, &sheet, &filter, &find})
        PressF1(form);
    console.findChild<QToolButton*>("oxForm1Help")->click();
    EXPECT_EQ(Opened(), "Parcelonhelp.html#context-10 Parcelonhelp.html#context-1 Parcelonhelp.html#context-3 "
                        "Parcelonhelp.html#context-3 Parcelonhelp.html#context-10");
    EXPECT_TRUE(ui.CallsOf(Kind::Message).empty());
}

}  // namespace

