#pragma once
// A job controller in a private environment of its own (work folders, settings, trash and home
// under one temporary folder), with the first-run settings written and the scripted UI service
// answering every question.
#include <sys/stat.h>
#include <sys/wait.h>
#include <utime.h>

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "operations/core/zipper.h"
#include "platform/desktop/scripted_ui_service.h"
#include "platform/core/settings_key.h"
#include "test_env.h"

using platform::ScriptedUiService;

inline QApplication& ZipperTestApp()
{
    static int argc = 1;
    static char name[] = "zipper_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class ZipperTest : public ::testing::Test {
protected:
    void SetUp() override { WriteFirstRunDefaults(); }

    // A path in the test's folder.
    std::string P(const std::string& rel) const { return env.Path(QString::fromStdString(rel)).toStdString(); }
    std::string Write(const std::string& rel, const std::string& bytes)
    {
        WriteTestFile(env.Path(QString::fromStdString(rel)), QByteArray::fromStdString(bytes));
        return P(rel);
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return "<missing>";
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Runs a shell command in the test's folder; its exit status, and its output in `out`.
    int Sh(const std::string& cmd, std::string* out = nullptr) const
    {
        const std::string file = P(".sh-out");
        const int status = std::system(("cd '" + P("") + "' && { " + cmd + "; } >'" + file + "' 2>&1").c_str());
        if (out)
            *out = Read(file);
        std::remove(file.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static void SetTime(const std::string& path, std::time_t t)
    {
        struct utimbuf u{t, t};
        ::utime(path.c_str(), &u);
    }
    std::vector<ScriptedUiService::Call> Messages() const { return ui.CallsOf(ScriptedUiService::Kind::Message); }
    std::vector<std::string> MessageTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& c : Messages())
            texts.push_back(c.text.toStdString());
        return texts;
    }
    bool SawMessage(const std::string& text) const
    {
        for (const std::string& t : MessageTexts())
            if (t == text)
                return true;
        return false;
    }
    bool SawSuccess() const
    {
        for (const std::string& t : MessageTexts())
            if (t.rfind("File(s) has been added to ", 0) == 0 || t.find("has been refreshed") != std::string::npos ||
                t.find("has been updated") != std::string::npos)
                return true;
        return false;
    }
    // The job set up as the callers do it: format, reset, paths, archive.
    void Job(const std::string& format, const std::vector<std::string>& paths, const std::string& archive)
    {
        z.SetFormat(format);
        z.ResetJob();
        for (const std::string& p : paths)
            z.AddPath(p);
        z.SetArchive(archive);
    }
    std::string Trash() const { return P("home/.local/share/Trash/files"); }

    QApplication& app = ZipperTestApp();
    TempEnv env;
    ScriptedUiService ui;
    platform::ScopedUiService scoped{ui};
    TZipper z;
};
