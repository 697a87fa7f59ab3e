// The console's interpreter without its window: a screen that records what it is told.
#include <gtest/gtest.h>

#include <QDir>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "dialog_test_env.h"
#include "operations/core/activity_gate.h"
#include "operations/core/console_interpreter.h"

namespace {

struct RecordingScreen : IConsoleScreen {
    QString prompt, line;
    QStringList opened, listed;
    int closes = 0;
    void ShowPrompt(const QString& folder) override { prompt = folder + ">"; }
    QString LineText() const override { return line; }
    void ShowLine(const QString& text) override { line = text; }
    void LineToStart() override {}
    void SetWaiting(bool) override {}
    void Breathe() override {}
    void Close() override { ++closes; }
    void OpenFolder(const QString& folder) override { opened << folder; }
    void ListArchive(const QString& path) override { listed << path; }
    QWidget* Owner() override { return nullptr; }
};

class ConsoleInterpreterTest : public ::testing::Test {
protected:
    ConsoleInterpreterTest() : saved_(QDir::currentPath()) { console.SetFolder(env.QPath("")); }
    ~ConsoleInterpreterTest() override { QDir::setCurrent(saved_); }

    QString At(const QString& rel) const { return QDir::cleanPath(env.QPath("") + "/" + rel); }

    DialogTestEnv env;
    RecordingScreen screen;
    TConsoleInterpreter console{screen};
    QString saved_;
};

// Each typed line moves the prompt and the process folder together, or shows the error and
// stays where it was.
TEST_F(ConsoleInterpreterTest, FolderCommandsMoveThePromptOrShowTheError)
{
    struct Case {
        const char* typed;
        const char* folder;  // relative to the test's folder, after the line
        const char* line;    // what the line shows afterwards
    };
    const Case cases[] = {
        {"MD made", "made", ""},
        {"CD ..", "", ""},
        {"CD nowhere", "", "***error***"},
        {"MD", "", "***error***"},  // nothing tried: the line keeps what it showed
        {"CD made", "made", ""},
        {"CD ..\\made", "made", ""},
        {"cd ..", "", ""},
        {"DIR made", "made", ""},
    };
    for (const Case& c : cases) {
        console.analyse(c.typed);
        const std::string folder = At(c.folder).toStdString();
        EXPECT_EQ(console.Folder().toStdString(), folder) << c.typed;
        EXPECT_EQ(screen.prompt.toStdString(), folder + ">") << c.typed;
        EXPECT_EQ(QDir::currentPath().toStdString(), folder) << c.typed;
        EXPECT_EQ(screen.line.toStdString(), c.line) << c.typed;
    }
    EXPECT_TRUE(screen.opened.isEmpty());
    EXPECT_EQ(screen.closes, 0);
}

// "CD DIR" moves to the folder DIR and opens it in the file manager; EXIT closes the screen.
TEST_F(ConsoleInterpreterTest, CdDirOpensTheFolderAndExitClosesTheScreen)
{
    env.Write("DIR/a.txt");
    console.analyse("CD DIR");
    EXPECT_EQ(console.Folder().toStdString(), At("DIR").toStdString());
    EXPECT_EQ(screen.opened, QStringList{At("DIR")});
    console.analyse("EXIT");
    EXPECT_EQ(screen.closes, 1);
}

// ZIP writes an archive the peer reads, UNZIP takes it apart elsewhere, and -V hands the
// archive to the explorer and closes the screen once the run is over.
TEST_F(ConsoleInterpreterTest, ZipUnzipAndViewThroughTheScreen)
{
    env.Write("src/a.txt", "alpha\n");
    console.analyse("CD src");
    env.ui.AnswerMessage(platform::mrOk);
    console.analyse("ZIP -a ../out.zip a.txt");
    std::string listing;
    ASSERT_EQ(RunTool("unzip -l " + test_support::Quote(env.Path("out.zip")), &listing), 0) << listing;
    EXPECT_NE(listing.find("a.txt"), std::string::npos) << listing;

    std::filesystem::create_directories(env.Path("dest"));
    console.analyse("CD ../dest");
    env.ui.AnswerMessage(platform::mrOk);
    console.analyse("UNZIP -o ../out.zip");
    std::ifstream extracted(env.Path("dest/a.txt"));
    std::string text((std::istreambuf_iterator<char>(extracted)), {});
    EXPECT_EQ(text, "alpha\n");

    console.analyse("ZIP -v ../out");
    EXPECT_EQ(screen.listed, QStringList{At("out.zip")});
    EXPECT_EQ(screen.closes, 1);
    EXPECT_FALSE(console.Busy());
}

// While another archive activity runs, ZIP and UNZIP are refused aloud and touch nothing; the
// same lines run once it has ended.
TEST_F(ConsoleInterpreterTest, ZipAndUnzipAreRefusedWhileAnotherActivityRuns)
{
    env.Write("src/a.txt", "alpha\n");
    std::filesystem::create_directories(env.Path("dest"));
    const struct {
        const char* folder;
        const char* typed;
        const char* made;  // what the run makes
    } cases[] = {
        {"src", "ZIP -a ../out.zip a.txt", "out.zip"},
        {"../dest", "UNZIP -o ../out.zip", "dest/a.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        console.analyse(QString("CD ") + c.folder);
        {
            operations::ActivityGate::Token job(operations::TActivity::Job);
            env.ui.calls.clear();
            console.analyse(c.typed);
            const auto said = env.ui.CallsOf(platform::ScriptedUiService::Kind::Message);
            ASSERT_EQ(said.size(), 1u);
            EXPECT_EQ(said[0].text, "Please wait: another archive operation is running.");
            EXPECT_EQ(said[0].icon, platform::MsgIcon::Information);
            EXPECT_FALSE(std::filesystem::exists(env.Path(c.made)));
            EXPECT_FALSE(console.Busy());
        }
        env.ui.AnswerMessage(platform::mrOk);
        console.analyse(c.typed);
        EXPECT_TRUE(std::filesystem::exists(env.Path(c.made)));
        EXPECT_FALSE(operations::ActivityGate::Busy());
    }
}

}  // namespace

namespace {

// The console's ZIP lines write through the archive's one owner, as jobs do: a file another
// program puts at the archive's name while a line runs stays, and the line fails and says so.
// A ZIP with bytes after its end record, which libzip writes as a whole, is no exception.
TEST_F(ConsoleInterpreterTest, AZipLineKeepsAFileAnotherProgramPutsAtTheArchivesName)
{
    env.Write("src/a.txt", "alpha\n");
    env.Write("src/big.bin", std::string(200000, 'b'));
    console.analyse("CD src");
    const auto adding = console.Zip.OnAdding;
    const auto deleting = console.Zip.OnDeleting;
    for (const bool trailing : {false, true}) {
        for (const char* typed : {"ZIP -u ../out.zip big.bin", "ZIP -d ../out.zip a.txt"}) {
            SCOPED_TRACE(std::string(typed) + (trailing ? ", bytes after the end record" : ""));
            std::filesystem::remove(env.Path("out.zip"));
            env.ui.AnswerMessage(platform::mrOk);
            console.analyse("ZIP -a ../out.zip a.txt");
            ASSERT_TRUE(std::filesystem::exists(env.Path("out.zip")));
            if (trailing)
                std::ofstream(env.Path("out.zip"), std::ios::binary | std::ios::app) << std::string(16, 'T');
            bool replaced = false;
            auto replace = [&] {
                if (replaced)
                    return;
                replaced = true;
                env.Write("theirs", "someone else's file");
                std::filesystem::rename(env.Path("theirs"), env.Path("out.zip"));
            };
            console.Zip.OnAdding = [&](const ziplib::TZipLibFileStats& r) {
                replace();
                if (adding)
                    adding(r);
            };
            console.Zip.OnDeleting = [&](const ziplib::TZipLibFileStats& r) {
                replace();
                if (deleting)
                    deleting(r);
            };
            env.ui.calls.clear();
            env.ui.AnswerMessage(platform::mrOk);
            console.analyse(typed);
            console.Zip.OnAdding = adding;
            console.Zip.OnDeleting = deleting;
            EXPECT_TRUE(replaced);
            std::ifstream in(env.Path("out.zip"), std::ios::binary);
            EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "someone else's file");
            const auto said = env.ui.CallsOf(platform::ScriptedUiService::Kind::Message);
            ASSERT_EQ(said.size(), 1u);
            EXPECT_EQ(said[0].text,
                      "../out.zip\rThe archive was changed by another program while the job ran: it is left as it is");
            for (const auto& e : std::filesystem::directory_iterator(env.Path(""))) {
                const std::string name = e.path().filename().string();
                EXPECT_TRUE(name[0] != '.' && name.rfind("out.zip.", 0) != 0) << "a work file is left: " << name;
            }
        }
    }
}

}  // namespace
