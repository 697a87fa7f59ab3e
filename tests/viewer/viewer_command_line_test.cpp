// Parcelpeek's command line, through the real program body started as a process in a home of
// its own: each case gives its result, and nothing else on disk changes.
#include <sys/stat.h>

#include <QDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "viewer_test_support.h"

namespace fs = std::filesystem;

namespace {

// Every test gets a fresh temporary home with an empty "work" folder in it, and Run starts the
// program under test there as a separate process.
class ViewerCommandLine : public ::testing::Test {
protected:
    // Starts the program with the words; answers what it said.
    std::string Run(const std::vector<std::string>& words)
    {
        // The program runs inside "work" with HOME, PARCELON_HOME and PARCELON_CONFIG all pointing
        // into the temporary home, so any settings or files it writes stay there; the offscreen Qt
        // platform lets it run without a display.
        std::string cmd = "cd '" + (home / "work") + "' && env QT_QPA_PLATFORM=offscreen HOME='" + home.path().string() +
                          "' PARCELON_HOME='" + (home / "windows") + "' PARCELON_CONFIG='" + (home / "config") + "' '" +
                          PARCELPEEK_UNDER_TEST + "'";
        // Each word is wrapped in its own single quotes, so a blank inside a word stays part of
        // that one argument.
        for (const std::string& w : words)
            cmd += " '" + w + "'";
        // Standard error is thrown away, so the returned text holds only the "message", "dialog",
        // "field" and "status" lines that the program under test prints.
        cmd += " 2>/dev/null";
        return test_support::ShellOutput(cmd);
    }
    // "work" has to exist before Run is called: Run starts with cd into it, and if that fails the
    // && chain stops before the program starts.
    void SetUp() override { fs::create_directories(home / "work"); }
    test_support::TempFolder home{"peekcli"};
};

TEST_F(ViewerCommandLine, AFileWhosePathHoldsBlanksArrivingAsWordsIsPackedBesideItself)
{
    fs::create_directories(home / "work/My Files");
    RunShell("seq 1 500 > '" + (home / "work/My Files/report.txt") + "'");
    // The path "work/My Files/report.txt" is passed as the two words "work/My" and
    // "Files/report.txt", yet the program is expected to treat it as one file and pack it.
    const std::string out = Run({home / "work/My", "Files/report.txt"});
    EXPECT_EQ(out.find("can not be processed"), std::string::npos) << out;
    const std::string archive = home / "work/My Files/Temporary Zip File.ZIP";
    ASSERT_TRUE(fs::exists(archive)) << out;
    // unzip -tq checks every entry of the archive and exits with 0 only when all of them are
    // sound.
    EXPECT_EQ(RunShell("unzip -tq '" + archive + "' >/dev/null"), 0);
    // The next one takes the next free name.
    Run({home / "work/My Files/report.txt"});
    // For loose files the numbered name is written "Temporary Zip File(2).ZIP", with no blank
    // before the bracket.
    EXPECT_TRUE(fs::exists(home / "work/My Files/Temporary Zip File(2).ZIP"));
}

TEST_F(ViewerCommandLine, AFolderIsPackedIntoAnArchiveInsideItNamedAfterIt)
{
    fs::create_directories(home / "work/Photos/sub");
    RunShell("echo a > '" + (home / "work/Photos/a.txt") + "' && echo b > '" + (home / "work/Photos/sub/b.txt") + "'");
    Run({home / "work/Photos"});
    ASSERT_TRUE(fs::exists(home / "work/Photos/Photos.ZIP"));
    EXPECT_EQ(RunShell("unzip -tq '" + (home / "work/Photos/Photos.ZIP") + "' >/dev/null"), 0);
    Run({home / "work/Photos"});
    // For folders the numbered name is written "Photos (2).ZIP", with a blank before the bracket,
    // unlike the loose-file case.
    EXPECT_TRUE(fs::exists(home / "work/Photos/Photos (2).ZIP"));
}

TEST_F(ViewerCommandLine, EmptyFilesAreRemovedOnlyWhenTheyAreArchiveTemplates)
{
    // ": >" makes a zero-byte file, so both New.zip and notes.txt are empty.
    RunShell("cd '" + (home / "work") + "' && : > New.zip && : > notes.txt");
    const std::string out = Run({home / "work/New.zip"});
    EXPECT_FALSE(fs::exists(home / "work/New.zip"));
    // The empty New.zip is removed and the new-archive form "NewForm" is shown; the harness
    // cancels that form, so no archive takes its place.
    EXPECT_NE(out.find("dialog NewForm"), std::string::npos) << out;
    // The new-archive dialog proposes that very name, in its folder.
    EXPECT_NE(out.find("field Edit1|" + (home / "work/New.zip") + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("field Path|" + (home / "work") + "\n"), std::string::npos) << out;
    Run({home / "work/notes.txt"});
    // An empty file that is not an archive template is kept and packed like any other file, so the
    // temporary archive appears in "work".
    EXPECT_TRUE(fs::exists(home / "work/notes.txt"));
    EXPECT_TRUE(fs::exists(home / "work/Temporary Zip File.ZIP"));
}

TEST_F(ViewerCommandLine, NamesThatCannotBeProcessedEndTheProgramAndTouchNothing)
{
    // A named pipe is a name on disk that is not a regular file.
    ASSERT_EQ(::mkfifo((home / "work/pipe").c_str(), 0600), 0);
    const std::string cannot = "message Parcelpeek|File can not be processed";
    // The three cases are a pipe, the root folder, and a .zip name that does not exist; each one
    // must show the message and end the program with status 1.
    for (const std::string& word : {home / "work/pipe", std::string("/"), home / "work/missing.zip"}) {
        const std::string out = Run({word});
        EXPECT_NE(out.find(cannot), std::string::npos) << word << ": " << out;
        EXPECT_NE(out.find("status 1"), std::string::npos) << word;
    }
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(home / "work"))
        left.push_back(e.path().filename().string());
    // Only the pipe is left in "work", so none of the three runs wrote an archive or any other
    // file there.
    EXPECT_EQ(left, std::vector<std::string>{"pipe"});
    EXPECT_FALSE(fs::exists("/.ZIP"));
}

TEST_F(ViewerCommandLine, AnArchiveIsListedAndLeftAsItWas)
{
    RunShell("cd '" + (home / "work") + "' && echo x > x.txt && zip -q x.zip x.txt && rm x.txt");
    // The raw bytes are read before the run, so the later comparison catches any rewrite of the
    // archive, even one that keeps the same entries.
    const std::string before = ReadText(home / "work/x.zip");
    const std::string out = Run({home / "work/x.zip"});
    EXPECT_EQ(out.find("message"), std::string::npos) << out;
    EXPECT_EQ(ReadText(home / "work/x.zip"), before);
}

}  // namespace
