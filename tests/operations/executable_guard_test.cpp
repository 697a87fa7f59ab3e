// The guard before opening a file that may run: which files count as programs, the question
// (No by default), and private copies without exec bits.
#include "operations/core/executable_guard.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/desktop/scripted_ui_service.h"
#include "qt_test_app.h"
#include "tests/builders/file_bytes.h"
#include "tests/builders/temp_folder.h"

using test_support::TempFolder;

namespace {

using platform::ScriptedUiService;

mode_t ModeOf(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(ExecutableGuard, ProgramsScriptsAndDesktopEntriesCountPlainFilesDoNot)
{
    TestApp();
    TempFolder dir;
    std::string elf = test_support::ReadText("/bin/true");
    ASSERT_GT(elf.size(), 4u);
    const struct {
        const char* name;
        std::string bytes;
        mode_t mode;
        bool executable;
    } cases[] = {
        {"notes.txt", "just words\n", 0644, false},
        {"picture.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0'), 0644, false},
        {"data.bin", std::string(64, '\x01'), 0600, false},
        {"tool", elf, 0644, true},                              // ELF without an exec bit
        {"tool.txt", elf, 0600, true},                          // ELF under a harmless name
        {"run-me", "#!/bin/sh\necho hi\n", 0644, true},         // a script by its first line
        {"plain-exec", "not a program\n", 0755, true},          // any exec bit counts
        {"group-exec", "not a program\n", 0610, true},
        {"launch.desktop", "[Desktop Entry]\nExec=xterm\n", 0644, true},
        {"entry.txt", "[Desktop Entry]\nType=Application\nExec=xterm\n", 0644, true},
        {"SETUP.EXE", "MZ" + std::string(62, '\0'), 0644, true},
        {"dosprog.dat", "MZ" + std::string(62, '\0'), 0644, true},
        {"install.bat", "@echo off\r\n", 0644, true},
        {"start.sh", "echo hi\n", 0644, true},
    };
    for (const auto& c : cases) {
        const std::string path = dir.Write(c.name, c.bytes);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        EXPECT_EQ(guard::IsExecutableFile(QString::fromStdString(path)), c.executable) << c.name;
    }
    // Folders and FIFOs are no programs, and looking at a FIFO never blocks.
    EXPECT_FALSE(guard::IsExecutableFile(QString::fromStdString(dir.path())));
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0755), 0);
    EXPECT_FALSE(guard::IsExecutableFile(QString::fromStdString(dir / "pipe")));
    EXPECT_FALSE(guard::IsExecutableFile(QString::fromStdString(dir / "missing")));
    // A link is judged by what opening it would reach.
    std::filesystem::create_symlink(dir / "tool", dir / "link-to-tool");
    EXPECT_TRUE(guard::IsExecutableFile(QString::fromStdString(dir / "link-to-tool")));
}

TEST(ExecutableGuard, TheQuestionDefaultsToNoAndOnlyYesOpens)
{
    TestApp();
    TempFolder dir;
    ScriptedUiService ui;
    platform::ScopedUiService scoped(ui);
    const QString script = QString::fromStdString(dir.Write("go.sh", "#!/bin/sh\n"));

    EXPECT_FALSE(guard::AskToOpenExecutable(nullptr, script)) << "an unanswered box is No";
    ui.AnswerMessage(platform::mrNo);
    EXPECT_FALSE(guard::AskToOpenExecutable(nullptr, script));
    ui.AnswerMessage(platform::mrYes);
    EXPECT_TRUE(guard::AskToOpenExecutable(nullptr, script));

    const auto asked = ui.CallsOf(ScriptedUiService::Kind::Message);
    ASSERT_EQ(asked.size(), 3u);
    for (const auto& call : asked) {
        EXPECT_EQ(call.caption, "Parcelon");
        EXPECT_EQ(call.buttons, platform::mbYesNo);
        EXPECT_EQ(call.defaultButton, platform::mbNo);
        EXPECT_EQ(call.text, guard::ExecutableQuestion(script));
        EXPECT_TRUE(call.text.contains("go.sh"));
    }
}

TEST(ExecutableGuard, CopiesBecomePrivateAndTheQuestionComesOnlyForPrograms)
{
    TestApp();
    TempFolder dir;
    ScriptedUiService ui;
    platform::ScopedUiService scoped(ui);

    // A plain file: made 0600, opened without a question.
    const std::string text = dir.Write("readme.txt", "hello\n");
    ASSERT_EQ(::chmod(text.c_str(), 0664), 0);
    EXPECT_TRUE(guard::PrepareCopyToOpen(nullptr, QString::fromStdString(text)));
    EXPECT_EQ(ModeOf(text), 0600u);
    EXPECT_TRUE(ui.calls.empty());

    // A program that came with its exec bits: they go before the question, and No keeps it shut.
    const std::string prog = dir.Write("prog", "#!/bin/sh\necho hi\n");
    ASSERT_EQ(::chmod(prog.c_str(), 04755), 0);
    EXPECT_FALSE(guard::PrepareCopyToOpen(nullptr, QString::fromStdString(prog)));
    EXPECT_EQ(ModeOf(prog), 0600u);
    ASSERT_EQ(ui.calls.size(), 1u);
    ui.AnswerMessage(platform::mrYes);
    EXPECT_TRUE(guard::PrepareCopyToOpen(nullptr, QString::fromStdString(prog)));

    // A link at the name is never followed: its target keeps its mode and nothing opens.
    const std::string outside = dir.Write("outside.txt", "keep");
    ASSERT_EQ(::chmod(outside.c_str(), 0644), 0);
    std::filesystem::create_symlink(outside, dir / "copy.txt");
    EXPECT_FALSE(guard::MakePrivateCopy(QString::fromStdString(dir / "copy.txt")));
    EXPECT_FALSE(guard::PrepareCopyToOpen(nullptr, QString::fromStdString(dir / "copy.txt")));
    EXPECT_EQ(ModeOf(outside), 0644u);
}

}  // namespace
