#pragma once
// What the archive dialogs' tests share: a folder of the test's own with the program's homes
// (settings, work folders, the user's home) pointed into it, the scripted UI service and a
// recording launcher installed, and the peer tools run through a shell.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "platform/desktop/launcher.h"
#include "platform/desktop/scripted_ui_service.h"
#include "qt_test_app.h"
#include "tests/builders/shell_quote.h"
#include "tests/builders/temp_folder.h"

class DialogTestEnv {
public:
    DialogTestEnv() : ui_(ui), launch_(launcher)
    {
        TestApp();
        Set("PARCELON_HOME", Path("home/windows"));
        Set("PARCELON_CONFIG", Path("config"));
        Set("HOME", Path("home"));
        Set("XDG_DATA_HOME", Path("home/.local/share"));
        Set("XDG_CONFIG_HOME", Path("home/.config"));
        Set("XDG_CACHE_HOME", Path("home/.cache"));
        std::filesystem::create_directories(Path("home/windows"));
    }
    ~DialogTestEnv()
    {
        for (const auto& [name, old] : saved_) {
            if (old)
                ::setenv(name.c_str(), old->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    DialogTestEnv(const DialogTestEnv&) = delete;
    DialogTestEnv& operator=(const DialogTestEnv&) = delete;

    std::string Path(const std::string& rel) const { return folder_ / rel; }
    QString QPath(const std::string& rel) const { return QString::fromStdString(Path(rel)); }
    std::string Write(const std::string& rel, const std::string& bytes = "data\n") const
    {
        const std::string file = Path(rel);
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

    platform::ScriptedUiService ui;
    platform::RecordingLauncher launcher;

private:
    void Set(const char* name, const std::string& value)
    {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        ::setenv(name, value.c_str(), 1);
    }
    test_support::TempFolder folder_{"parcelon_dialogs"};
    platform::ScopedUiService ui_;
    platform::ScopedLauncher launch_;
    std::map<std::string, std::optional<std::string>> saved_;
};

// Runs a command line; its exit status, and its output in `out` when given.
inline int RunTool(const std::string& command, std::string* out = nullptr)
{
    std::string full = command + " 2>&1";
    FILE* pipe = ::popen(full.c_str(), "r");
    if (!pipe)
        return -1;
    std::string text;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, n);
    const int status = ::pclose(pipe);
    if (out)
        *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
