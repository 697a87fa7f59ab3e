/*
 * Drives the window code under a test application: the text-shortening rules first, then the panel
 * that shows shortened text, the global progress window and its cancel callbacks, the password
 * dialog, and the archive-contents table model. The shortening tests measure each character as 10,
 * so every width in a case reads as a character count times ten. The progress-window fixture frees
 * the global window after each test, so the next test starts with none. The password fixture
 * installs a scripted UI service for its whole life, so each Ask is answered by the script queued
 * before it.
 */
#include "operations/forms/ellipsis_panel.h"
#include "operations/forms/password_form.h"
#include "operations/forms/status_form.h"

#include "platform/desktop/scripted_ui_service.h"
#include "qt_test_app.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {

// Widths in whole characters make the shortening rules easy to follow: every character is 10.
int TenEach(const QString& s) { return 10 * static_cast<int>(s.size()); }

// Traced with 10 per character and an average of 10: at width 80, "abcd..." (70) is kept and
// "abcde..." (80) is not, because plain text must end up narrower than the width. At width 30,
// even the three dots (30) do not fit, so a single dot is given.
TEST(ShortenText, PlainTextsKeepAPrefixAndDots)
{
    const struct {
        const char* text;
        int width;
        const char* want;
    } cases[] = {
        {"", 5, ""},
        {"short", 50, "short"},
        {"abcdefghij", 30, "."},        // at most three average characters
        {"abcdefghij", 31, "..."},      // only the dots fit narrower than the width
        {"abcdefghij", 80, "abcd..."},  // shrinks until prefix + dots is narrower
        {"abcdefghij", 95, "abcdef..."},
        {"abcdefghij", 99, "abcdef..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortenText(false, c.text, c.width, TenEach, 10), QString(c.want)) << c.text << " " << c.width;
    // A wide average character starts short; the prefix grows while it is not wider.
    EXPECT_EQ(ShortenText(false, "abcdefghij", 90, TenEach, 20), "abcdef...");
    // An average width of zero gives the empty text even though the text has characters.
    EXPECT_EQ(ShortenText(false, "abcdefghij", 90, TenEach, 0), "");
}

// Traced for the 31-character path: at 260, the form that keeps "user" is 300 wide, so a second
// folder goes and "/.../projects/archive.zip" (250) fits. At 150, the leading slash goes too, and
// ".../archive.zip" fills exactly 150. So a path may equal the width, where plain text must stay
// narrower.
TEST(ShortenText, PathsLoseFoldersFromTheLeftButNeverTheFileName)
{
    const QString path = "/home/user/projects/archive.zip";  // 31 characters
    const struct {
        int width;
        const char* want;
    } cases[] = {
        {310, "/home/user/projects/archive.zip"},
        {300, "/.../user/projects/archive.zip"},
        {260, "/.../projects/archive.zip"},
        {200, "/.../archive.zip"},
        {150, ".../archive.zip"},
        {140, "archive.zip"},
        {50, "archive.zip"},  // the name alone is wider and stays whole
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortenText(true, path, c.width, TenEach, 10), QString(c.want)) << c.width;
    // DropFirstFolder puts "..." in place of the first folder. Applied again to a shortened path,
    // it folds the next folder into the existing dots. A bare root leaves nothing.
    EXPECT_EQ(DropFirstFolder("/"), "");
    EXPECT_EQ(DropFirstFolder("a/b/"), ".../b/");
    EXPECT_EQ(DropFirstFolder(".../b/"), ".../");
}

TEST(EllipsisPanel, CaptionHintAndShownText)
{
    TestApp();
    TEllipsisPanel panel;
    panel.resize(400, 24);
    panel.show();
    // With automatic hints on, setting a caption also sets the hint to the full text.
    panel.SetCaption("/home/user/Documents/a.zip");
    EXPECT_EQ(panel.GetHint(), "/home/user/Documents/a.zip");
    EXPECT_EQ(panel.ShownCaption(), "/home/user/Documents/a.zip");

    // The same text again changes nothing, not even a hint set in between.
    panel.SetHint("kept");
    // Repeating the current caption is ignored, so it does not overwrite a hint set by hand.
    panel.SetCaption("/home/user/Documents/a.zip");
    EXPECT_EQ(panel.GetHint(), "kept");

    panel.SetAutoHint(false);
    panel.SetCaption("other");
    EXPECT_EQ(panel.GetHint(), "kept");
    panel.SetAutoHint(true);
    // Turning automatic hints back on copies the current caption into the hint at once.
    EXPECT_EQ(panel.GetHint(), "other");

    panel.SetIsPath(true);
    panel.SetCaption("/very/long/folder/names/that/do/not/fit/in/a/narrow/panel/file.txt");
    // The panel is shrunk after the caption is set, so the shown text must follow the widget's
    // width, not only SetCaption.
    panel.resize(120, 24);
    EXPECT_TRUE(panel.ShownCaption().endsWith("file.txt"));
    EXPECT_TRUE(panel.ShownCaption().size() < panel.GetCaption().size());
    // Shortening touches only the shown text; the caption keeps the full path.
    EXPECT_EQ(panel.GetCaption(), "/very/long/folder/names/that/do/not/fit/in/a/narrow/panel/file.txt");
}

class StatusformTest : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }
    // The global window is freed even when a test stops midway, so the next test's first check
    // that the global is null still holds.
    void TearDown() override { FreeStatusform(); }
};

TEST_F(StatusformTest, GlobalRefersToTheRunsWindowOnly)
{
    EXPECT_TRUE(Statusform.isNull());
    // With no window, both calls must do nothing.
    StatusEntry("nothing happens without a window");
    StatusPercent(50);
    CreateStatusform(false, "/tmp/a.zip", "Searching....please wait", false);
    ASSERT_FALSE(Statusform.isNull());
    EXPECT_TRUE(Statusform->isVisible());
    EXPECT_EQ(Statusform->windowTitle(), "Extracting...");
    EXPECT_EQ(Statusform->Label1->GetCaption(), "Searching....please wait");
    StatusPercent(40);
    EXPECT_EQ(Statusform->Progressbar->value(), 40);
    // A new entry also resets the bar to zero, so a percentage belongs to the entry being shown.
    StatusEntry("Readme.Txt");
    EXPECT_EQ(Statusform->Label1->GetCaption(), "Readme.Txt");
    EXPECT_EQ(Statusform->Progressbar->value(), 0);

    // Freeing the window clears the global, however it is freed.
    delete Statusform.data();
    EXPECT_TRUE(Statusform.isNull());
    CreateStatusform(true, "/tmp/b.lzh", "", false);
    EXPECT_EQ(Statusform->windowTitle(), "Creating new file");
    FreeStatusform();
    EXPECT_TRUE(Statusform.isNull());

    CreateStatusform(false, "/tmp/c.zip", "", true);  // a silent run never shows it
    EXPECT_FALSE(Statusform->isVisible());
}

// The first field picks the window kind, and only the matching callback may fire: a creating
// window asks the job to cancel, and an extracting window asks the extraction to cancel.
TEST_F(StatusformTest, AbortEscAndEnterAskTheRunningControllerToStop)
{
    const struct {
        bool creating;
        std::function<void(TStatusform&)> press;
        const char* how;
    } cases[] = {
        {false, [](TStatusform& f) { QTest::mouseClick(f.Abort1, Qt::LeftButton); }, "click extract"},
        {true, [](TStatusform& f) { QTest::mouseClick(f.Abort1, Qt::LeftButton); }, "click job"},
        {false, [](TStatusform& f) { QTest::keyClick(&f, Qt::Key_Escape); }, "esc extract"},
        {true, [](TStatusform& f) { QTest::keyClick(&f, Qt::Key_Escape); }, "esc job"},
        {false, [](TStatusform& f) { QTest::keyClick(f.Abort1, Qt::Key_Return); }, "enter"},
    };
    for (const auto& c : cases) {
        int jobCancels = 0, extractionCancels = 0;
        TStatusform* form = CreateStatusform(c.creating, "/tmp/a.zip", "", false);
        form->OnCancelJob = [&] { ++jobCancels; };
        form->OnCancelExtraction = [&] { ++extractionCancels; };
        // The window is activated so that key clicks sent to it reach its handlers.
        form->activateWindow();
        c.press(*form);
        EXPECT_TRUE(form->CancelRequested()) << c.how;
        EXPECT_GE(c.creating ? jobCancels : extractionCancels, 1) << c.how;
        EXPECT_EQ(c.creating ? extractionCancels : jobCancels, 0) << c.how;
        // Esc never closes the window: the controller ends the run.
        EXPECT_TRUE(form->isVisible()) << c.how;
        ASSERT_FALSE(Statusform.isNull());
        FreeStatusform();
    }
}

class PasswordFormTest : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }
    platform::ScriptedUiService ui;
    // Members are destroyed in reverse order, so this scope ends before the service it installed
    // is destroyed.
    platform::ScopedUiService installed{ui};
};

TEST_F(PasswordFormTest, MaskedLimitedAndAnswered)
{
    TForm8 form;
    EXPECT_EQ(form.Pwd->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.windowTitle(), "Password");
    // The field holds at most 80 characters, whether the text is set in code or typed.
    form.Pwd->setText(QString(100, 'p'));
    EXPECT_EQ(form.Pwd->text().size(), 80);
    QTest::keyClicks(form.Pwd, QString(90, 'k'));
    EXPECT_EQ(form.Pwd->text().size(), 80);

    // OK with typed text, OK with nothing typed, Cancel.
    ui.AnswerDialog([](QDialog& d) {
        auto* edit = d.findChild<QLineEdit*>("Pwd");
        EXPECT_TRUE(edit->text().isEmpty());  // the extraction prompts start empty
        QTest::keyClicks(edit, "s3cret");
        return int(QDialog::Accepted);
    });
    // Ask(true) is the extraction prompt: it shows an empty field and returns what was typed when
    // the dialog is accepted.
    EXPECT_EQ(form.Ask(true), std::optional<QString>("s3cret"));
    ui.AnswerDialog([](QDialog& d) {
        d.findChild<QLineEdit*>("Pwd")->clear();
        return int(QDialog::Accepted);
    });
    // An accepted empty field gives an empty string, not nullopt, so a caller can tell "no
    // password" from a cancel.
    EXPECT_EQ(form.Ask(true), std::optional<QString>(""));
    ui.AnswerDialog(QDialog::Rejected);
    // Rejecting the dialog gives nullopt.
    EXPECT_EQ(form.Ask(true), std::nullopt);

    // The job's question keeps the text last typed.
    form.Pwd->setText("again");
    ui.AnswerDialog([](QDialog& d) {
        EXPECT_EQ(d.findChild<QLineEdit*>("Pwd")->text(), "again");
        return int(QDialog::Accepted);
    });
    // Ask(false) leaves the field's text in place and returns it.
    EXPECT_EQ(form.Ask(false), std::optional<QString>("again"));

    // The service saw the form, never the password.
    for (const auto& call : ui.calls) {
        EXPECT_EQ(call.kind, platform::ScriptedUiService::Kind::Dialog);
        EXPECT_FALSE(call.caption.contains("s3cret") || call.text.contains("s3cret"));
    }
}

TEST_F(PasswordFormTest, ButtonsGiveOkAndCancel)
{
    TForm8 form;
    // Each press closes the dialog, so it is shown again before the next press.
    form.show();
    QTest::mouseClick(form.Add, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    form.show();
    QTest::mouseClick(form.Cancel, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    form.show();
    form.Pwd->setFocus();
    // Return in the password field accepts the dialog, the same as the Add button.
    QTest::keyClick(form.Pwd, Qt::Key_Return);
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

}  // namespace

#include "operations/core/archive_contents_model.h"

namespace {

TEST(ArchiveContentsModel, SevenColumnsSortedByValue)
{
    TArchiveContentsModel model;
    ASSERT_EQ(model.columnCount(), 7);
    const char* headers[] = {"Name", "Size", "Modified", "Ratio", "Packed", "Path", "Comments"};
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), headers[c]);

    const QDateTime jan(QDate(2024, 1, 5), QTime(9, 30));
    const QDateTime dec(QDate(1999, 12, 31), QTime(23, 59));
    const QDateTime mar(QDate(2024, 3, 1), QTime(0, 0));
    // The fields after the name are checked through columns 1 to 6: size, modification time, ratio
    // in percent, packed size, path and comment.
    model.SetRows({{"b.txt", 9, jan, 50, 5, "x\\", "", "", false},
                   {"a.txt", 10, dec, 5, 4'000'000'000LL, "", "note", "", false},
                   {"C.txt", 100, mar, 100, 0, "y\\", "", "", false}});
    // Row 1 is a.txt: its time shows as month-day-year with two year digits, and its packed size,
    // above the 32-bit range, shows in full.
    EXPECT_EQ(model.index(1, 2).data().toString(), "12-31-99 23:59");
    EXPECT_EQ(model.index(1, 3).data().toString(), "5%");
    EXPECT_EQ(model.index(1, 4).data().toString(), "4000000000");
    EXPECT_EQ(model.index(1, 6).data().toString(), "note");

    auto names = [&] {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.index(r, 0).data().toString();
        return out;
    };
    // Each expected order differs from sorting the shown text. As text, sizes would put 10 and 100
    // before 9, ratios would put "100%" before "5%", and byte order would put "C.txt" first.
    const struct {
        int column;
        Qt::SortOrder order;
        QStringList want;
    } cases[] = {
        {TArchiveContentsModel::colSize, Qt::AscendingOrder, {"b.txt", "a.txt", "C.txt"}},  // 9 < 10 < 100
        {TArchiveContentsModel::colSize, Qt::DescendingOrder, {"C.txt", "a.txt", "b.txt"}},
        {TArchiveContentsModel::colModified, Qt::AscendingOrder, {"a.txt", "b.txt", "C.txt"}},
        {TArchiveContentsModel::colRatio, Qt::AscendingOrder, {"a.txt", "b.txt", "C.txt"}},
        {TArchiveContentsModel::colPacked, Qt::DescendingOrder, {"a.txt", "b.txt", "C.txt"}},
        {TArchiveContentsModel::colName, Qt::AscendingOrder, {"a.txt", "b.txt", "C.txt"}},
    };
    for (const auto& c : cases) {
        model.sort(c.column, c.order);
        EXPECT_EQ(names(), c.want) << c.column;
    }
}

}  // namespace
