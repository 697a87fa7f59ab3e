// The comment dialog and the archive comment layout around it.
#include "operations/forms/archive_comment.h"
#include "operations/forms/comment_dialog.h"

#include "job_test_support.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>

#include <fstream>
#include <iterator>

namespace {

using platform::RecordingLauncher;

TEST(ArchiveCommentLayout, SplitsAddressAndText)
{
    const struct {
        const char* comment;
        const char* url;
        const char* text;
    } cases[] = {
        {"", "", ""},
        {"just text", "", "just text"},
        {"{http://a.example}line one", "http://a.example", "line one"},
        {"{}text", "", "text"},
        {"{http://a.example}", "http://a.example", ""},
        // "{" without "}" is all text: nothing of it is taken for an address.
        {"{http://a.example no close", "", "{http://a.example no close"},
        {"text {not an address}", "", "text {not an address}"},
        {"{a}b}c", "a", "b}c"},
    };
    for (const auto& c : cases) {
        const ArchiveCommentParts parts = SplitArchiveComment(c.comment);
        EXPECT_EQ(parts.Url, c.url) << c.comment;
        EXPECT_EQ(parts.Text, c.text) << c.comment;
    }
}

TEST(ArchiveCommentLayout, JoinsLinesAndCutsOnACharacter)
{
    // The lines keep their breaks: CR LF as zip writes them, or the break the stored text used.
    EXPECT_EQ(ComposeArchiveComment("", {"one", "two"}), "one\r\ntwo");
    EXPECT_EQ(ComposeArchiveComment("http://x", {"one", "two"}), "{http://x}one\r\ntwo");
    EXPECT_EQ(ComposeArchiveComment("", {"one", "two"}, "\n"), "one\ntwo");
    EXPECT_EQ(ComposeArchiveComment("", {"one"}), "one");
    EXPECT_EQ(ComposeArchiveComment("", {}), "");
    // The end record holds 65,535 bytes: a two-byte "é" that would end at byte 65,536 goes whole.
    const std::string full(65534, 'a');
    EXPECT_EQ(ComposeArchiveComment("", {full + "\xC3\xA9"}), full);
    const std::string less(65533, 'a');
    EXPECT_EQ(ComposeArchiveComment("", {less + "\xC3\xA9" + "b"}), less + "\xC3\xA9");
    // A three-byte character cut after its first or second byte goes whole too.
    EXPECT_EQ(CutOnCharacter("ab\xE2\x82\xAC", 3), "ab");
    EXPECT_EQ(CutOnCharacter("ab\xE2\x82\xAC", 4), "ab");
    EXPECT_EQ(CutOnCharacter("ab\xE2\x82\xAC", 5), "ab\xE2\x82\xAC");
}

TEST(CommentDialog, ControlsCaptionsAndButtons)
{
    DialogTestEnv env;
    TForm4 form;
    EXPECT_EQ(form.windowTitle(), "Add comments to");
    EXPECT_EQ(form.objectName(), "Form4");
    for (const char* name : {"Label2", "Url", "SRichEdit1", "ok", "Button1", "Copy1", "LoadURL1", "Copy2"})
        EXPECT_TRUE(form.findChild<QObject*>(name)) << name;
    EXPECT_EQ(form.ok->text(), "&Ok");
    EXPECT_EQ(form.Button1->text(), "Cancel");
    EXPECT_EQ(form.Copy1->text(), "Paste");
    EXPECT_EQ(form.LoadURL1->text(), "Load URL");
    EXPECT_FALSE(form.Copy1->isEnabled());
    EXPECT_FALSE(form.LoadURL1->isEnabled());
    EXPECT_FALSE(form.Copy2->isEnabled());
    EXPECT_TRUE(form.ok->isDefault());
}

TEST(CommentDialog, EscAnswersOkAndCancelEmptiesTheMemo)
{
    DialogTestEnv env;
    TForm4 form;
    form.show();
    form.SRichEdit1->setPlainText("kept");
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_EQ(form.result(), platform::mrOk);
    EXPECT_EQ(form.SRichEdit1->toPlainText(), "kept");

    form.show();
    form.Button1->click();
    EXPECT_EQ(form.result(), platform::mrCancel);
    EXPECT_TRUE(form.SRichEdit1->toPlainText().isEmpty());

    // The close box is no OK: it cancels and leaves the memo alone.
    form.show();
    form.SRichEdit1->setPlainText("kept");
    form.reject();
    EXPECT_EQ(form.result(), platform::mrCancel);
    EXPECT_EQ(form.SRichEdit1->toPlainText(), "kept");
}

TEST(CommentDialog, MemoHoldsAtMost254Characters)
{
    DialogTestEnv env;
    TForm4 form;
    form.SRichEdit1->setPlainText(QString(300, 'x'));
    EXPECT_EQ(form.SRichEdit1->toPlainText().size(), 254);
    form.SRichEdit1->setPlainText("first\nsecond");
    EXPECT_EQ(form.Lines(), (QStringList{"first", "second"}));
    form.SRichEdit1->clear();
    EXPECT_TRUE(form.Lines().isEmpty());
}

// The limit holds what is typed; text already in the memo is never cut, wherever the caret is.
TEST(CommentDialog, TypingIsLimitedAndTheTextThereIsNeverCut)
{
    DialogTestEnv env;
    TForm4 form;
    form.ShowText(QString());
    form.SRichEdit1->setPlainText(QString(250, 'a') + "END");
    QTextCursor at = form.SRichEdit1->textCursor();
    at.setPosition(10);
    form.SRichEdit1->setTextCursor(at);
    QTest::keyClicks(form.SRichEdit1, "xyz");
    EXPECT_EQ(form.SRichEdit1->toPlainText(), QString(10, 'a') + "x" + QString(240, 'a') + "END");

    // A stored text longer than the limit is shown whole, with its lines; typing adds to it.
    const QString stored = QString(200, 'b') + "\n" + QString(200, 'c') + "\nlast";
    form.ShowText(stored);
    EXPECT_EQ(form.SRichEdit1->toPlainText(), stored);
    EXPECT_EQ(form.Lines().size(), 3);
    form.SRichEdit1->moveCursor(QTextCursor::End);
    QTest::keyClicks(form.SRichEdit1, "!");
    EXPECT_EQ(form.SRichEdit1->toPlainText(), stored + "!");
    form.SRichEdit1->insertPlainText(QString(300, 'd'));
    EXPECT_EQ(form.SRichEdit1->toPlainText(), stored + "!" + QString(253, 'd'));
    // The next comment starts from the plain limit again.
    form.ShowText(QString());
    form.SRichEdit1->insertPlainText(QString(300, 'e'));
    EXPECT_EQ(form.SRichEdit1->toPlainText().size(), 254);
}

TEST(CommentDialog, LoadUrlOpensOnlyWebAddresses)
{
    const struct {
        const char* url;
        const char* opened;  // "" when nothing may open
    } cases[] = {
        {"", ""},
        {"no address here", ""},
        {"see http://www.example.com, and more", "http://www.example.com"},
        {"HTTPS://Example.com/Page", "HTTPS://Example.com/Page"},
        {"ftp://files.example.com/pub", "ftp://files.example.com/pub"},
        // A local file whose name holds "http" is no address; nor is another scheme.
        {"file:///usr/share/applications/http.desktop", ""},
        {"/tmp/ftp/run.sh", ""},
        {"javascript:http", ""},
        // The first web address among several words is the one taken.
        {"file:///x/http.desktop http://second.example", "http://second.example"},
    };
    for (const auto& c : cases) {
        DialogTestEnv env;
        TForm4 form;
        form.Url->setText(c.url);
        form.LoadURL1Click();
        if (*c.opened) {
            ASSERT_EQ(env.launcher.calls.size(), 1u) << c.url;
            EXPECT_EQ(env.launcher.calls[0].kind, RecordingLauncher::Kind::OpenUrl);
            EXPECT_EQ(env.launcher.calls[0].target, c.opened);
        } else {
            EXPECT_TRUE(env.launcher.calls.empty()) << c.url;
        }
    }
}

TEST(CommentDialog, DoubleClickOnTheAddressLoadsIt)
{
    DialogTestEnv env;
    TForm4 form;
    form.show();
    form.Url->setText("http://example.com");
    QTest::mouseDClick(form.Url, Qt::LeftButton);
    ASSERT_EQ(env.launcher.calls.size(), 1u);
    EXPECT_EQ(env.launcher.calls[0].target, "http://example.com");
}

TEST(CommentDialog, PasteGoesToTheAddressOnlyForAddresses)
{
    DialogTestEnv env;
    TForm4 form;
    QClipboard* clip = QApplication::clipboard();
    clip->setText("get it at ftp://host/file");
    form.PopupMenu1Popup();
    form.PopupMenu2Popup();
    EXPECT_TRUE(form.Copy1->isEnabled());
    EXPECT_TRUE(form.LoadURL1->isEnabled());
    EXPECT_FALSE(form.Copy2->isEnabled());
    form.Copy1Click();
    EXPECT_EQ(form.Url->text(), "get it at ftp://host/file");

    clip->setText("plain words");
    form.PopupMenu1Popup();
    form.PopupMenu2Popup();
    EXPECT_FALSE(form.Copy1->isEnabled());
    EXPECT_TRUE(form.LoadURL1->isEnabled());  // never disabled again
    EXPECT_TRUE(form.Copy2->isEnabled());
    // Paste in the memo replaces the caret's line.
    form.SRichEdit1->setPlainText("one\ntwo\nthree");
    QTextCursor at = form.SRichEdit1->textCursor();
    at.setPosition(5);
    form.SRichEdit1->setTextCursor(at);
    form.Copy2Click();
    EXPECT_EQ(form.SRichEdit1->toPlainText(), "one\nplain words\nthree");
}

}  // namespace

// The comment command over a real archive, judged by unzip.
namespace {

struct CommentRun {
    DialogTestEnv env;
    JobControllers jobs;
    std::string archive;
    explicit CommentRun(const std::string& comment)
    {
        env.Write("src/a.txt", "text\n");
        archive = env.Path("c.zip");
        EXPECT_EQ(RunTool("cd " + test_support::Quote(env.Path("src")) + " && zip -q " +
                          test_support::Quote(archive) + " a.txt"),
                  0);
        if (!comment.empty()) {
            EXPECT_EQ(RunTool("printf '%s' " + test_support::Quote(comment) + " | zip -qz " +
                              test_support::Quote(archive)),
                      0);
        }
    }
    // The comment's bytes as the end record holds them.
    std::string Raw() const
    {
        std::ifstream in(archive, std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        const auto end = bytes.rfind(std::string("PK\x05\x06", 4));
        if (end == std::string::npos || end + 22 > bytes.size())
            return "<no end record>";
        const auto length = static_cast<unsigned char>(bytes[end + 20]) | static_cast<unsigned char>(bytes[end + 21]) << 8;
        return bytes.substr(end + 22, length);
    }
    std::string Stored() const
    {
        std::string out;
        RunTool("unzip -zq " + test_support::Quote(archive), &out);
        while (!out.empty() && (out.back() == '\n'))
            out.pop_back();
        return out;
    }
};

TEST(CommentCommand, SplitsShowsAndWritesTheComment)
{
    CommentRun run("{http://a.example}old text");
    TForm4 form;
    QString shownUrl, shownText, caption;
    run.env.ui.AnswerDialog([&](QDialog&) {
        shownUrl = form.Url->text();
        shownText = form.SRichEdit1->toPlainText();
        caption = form.windowTitle();
        form.Url->setText("http://b.example");
        form.SRichEdit1->setPlainText("new\ntext");
        return int(platform::mrOk);
    });
    EXPECT_TRUE(EditArchiveComment(form, run.archive));
    EXPECT_EQ(shownUrl, "http://a.example");
    EXPECT_EQ(shownText, "old text");
    EXPECT_EQ(caption, "Add comments to c.zip");
    EXPECT_EQ(form.windowTitle(), "Add comments to");
    EXPECT_EQ(run.Stored(), "{http://b.example}new\ntext");  // unzip shows the stored CR LF as a line end
    EXPECT_EQ(ZipTest(run.archive), 0);
}

TEST(CommentCommand, CancelAndAnUnchangedCommentWriteNothing)
{
    for (const int answer : {int(platform::mrCancel), int(platform::mrOk)}) {
        // "{" without "}" is all text: it comes back exactly as it was.
        CommentRun run("{no address here");
        const auto before = std::filesystem::last_write_time(run.archive);
        const std::string bytes = [&] {
            std::ifstream in(run.archive, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }();
        TForm4 form;
        QString shownUrl, shownText;
        run.env.ui.AnswerDialog([&](QDialog&) {
            shownUrl = form.Url->text();
            shownText = form.SRichEdit1->toPlainText();
            return answer;
        });
        EXPECT_FALSE(EditArchiveComment(form, run.archive));
        EXPECT_TRUE(shownUrl.isEmpty());
        EXPECT_EQ(shownText, "{no address here");
        EXPECT_EQ(std::filesystem::last_write_time(run.archive), before);
        std::ifstream in(run.archive, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
    }
}

TEST(CommentCommand, ALongCommentIsCutOnACharacter)
{
    CommentRun run("");
    TForm4 form;
    run.env.ui.AnswerDialog([&](QDialog&) {
        form.Url->setText("http://x.example");
        form.SRichEdit1->setPlainText(QString(240, 'a') + QString::fromUtf8("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9") +
                                      QString(20, 'z'));
        return int(platform::mrOk);
    });
    EXPECT_TRUE(EditArchiveComment(form, run.archive));
    const std::string stored = run.Stored();
    // 254 characters are typed: 240 "a", five "é" and 9 "z"; the address and all of them are stored.
    EXPECT_EQ(stored, "{http://x.example}" + std::string(240, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9" +
                          std::string(9, 'z'));
    EXPECT_EQ(ZipTest(run.archive), 0);
}

// A five-line comment of 538 bytes, made by zip: opened and closed with OK it stays as it is;
// one edit at its end changes that end and nothing else.
TEST(CommentCommand, AFiveLineCommentLongerThanTheLimitSurvives)
{
    std::string comment;
    for (char c : {'1', '2', '3', '4', '5'})
        comment += (comment.empty() ? "" : "\n") + std::string("line ") + c + " " + std::string(98, c) + ".";
    for (const bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "edited" : "as it was");
        CommentRun run(comment);
        const std::string before = run.Stored();
        ASSERT_EQ(run.Raw().size(), 538u) << "zip stores the breaks as CR LF";
        TForm4 form;
        QStringList shown;
        run.env.ui.AnswerDialog([&](QDialog&) {
            shown = form.Lines();
            if (edit) {
                form.SRichEdit1->moveCursor(QTextCursor::End);
                QTest::keyClick(form.SRichEdit1, Qt::Key_Backspace);
                QTest::keyClicks(form.SRichEdit1, "!?");
            }
            return int(platform::mrOk);
        });
        EXPECT_EQ(EditArchiveComment(form, run.archive), edit);
        ASSERT_EQ(shown.size(), 5);
        EXPECT_EQ(shown[4], "line 5 " + QString(98, QChar(0x35)) + ".");
        std::string expected = before;
        if (edit)
            expected = before.substr(0, before.size() - 1) + "!?";
        EXPECT_EQ(run.Stored(), expected);
        EXPECT_EQ(run.Raw().size(), edit ? 539u : 538u);
        EXPECT_EQ(ZipTest(run.archive), 0);
    }
}

}  // namespace
