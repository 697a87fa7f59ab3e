// The comment dialog and the archive comment layout around it.
#include "operations/archive_comment.h"
#include "operations/comment_dialog.h"

#include "job_test_support.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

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
    EXPECT_EQ(ComposeArchiveComment("", {"one", "two"}), "onetwo");
    EXPECT_EQ(ComposeArchiveComment("http://x", {"one", "two"}), "{http://x}onetwo");
    EXPECT_EQ(ComposeArchiveComment("", {}), "");
    // 254 ASCII bytes and a two-byte "é": the "é" would end at byte 256, so it goes whole.
    const std::string long254(254, 'a');
    EXPECT_EQ(ComposeArchiveComment("", {long254 + "\xC3\xA9"}), long254);
    const std::string long253(253, 'a');
    EXPECT_EQ(ComposeArchiveComment("", {long253 + "\xC3\xA9" + "b"}), long253 + "\xC3\xA9");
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
        if (!comment.empty())
            EXPECT_EQ(RunTool("printf '%s' " + test_support::Quote(comment) + " | zip -qz " +
                              test_support::Quote(archive)),
                      0);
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
    EXPECT_EQ(run.Stored(), "{http://b.example}newtext");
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
        form.SRichEdit1->setPlainText(QString(230, 'a') + QString::fromUtf8("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"));
        return int(platform::mrOk);
    });
    EXPECT_TRUE(EditArchiveComment(form, run.archive));
    const std::string stored = run.Stored();
    // "{http://x.example}" is 18 bytes, then 230 "a": 248; three "é" fit in 255, the fourth not.
    EXPECT_EQ(stored, "{http://x.example}" + std::string(230, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9");
    EXPECT_EQ(ZipTest(run.archive), 0);
}

}  // namespace
