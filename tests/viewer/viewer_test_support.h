#pragma once
// The viewer's window in a test home of its own (settings, work folders), offscreen, with the
// scripted UI service and the recording launcher.
#include <QApplication>
#include <QFile>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "operations/core/archive_contents_model.h"
#include "operations/core/unzipper.h"
#include "operations/core/zipper.h"
#include "platform/desktop/launcher.h"
#include "platform/desktop/scripted_ui_service.h"
#include "tests/builders/file_bytes.h"
#include "tests/builders/shell.h"
#include "tests/builders/temp_folder.h"
#include "viewer/viewer_window.h"

inline QApplication& ViewerTestApp()
{
    static int argc = 1;
    static char name[] = "viewer_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

using test_support::Quote;
using test_support::ReadText;
using test_support::RunShell;

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ViewerTestApp();
        qputenv("PARCELON_HOME", QByteArray::fromStdString(home / "windows"));
        qputenv("PARCELON_CONFIG", QByteArray::fromStdString(home / "config"));
        qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(home / "cache"));  // the job locks
        window = std::make_unique<Peekwindow::TExplorer2>();
        zipper = std::make_unique<TZipper>(&window->JobHost());
        Zipper = zipper.get();
        Unzipper = &window->Unzipper();
    }
    void TearDown() override
    {
        Zipper = nullptr;
        Unzipper = nullptr;
    }
    // Runs a shell command in the test folder; its output is thrown away.
    void Make(const std::string& cmd)
    {
        ASSERT_EQ(RunShell("cd " + Quote(home.path().string()) + " && { " + cmd + "; } >/dev/null 2>&1"), 0) << cmd;
    }
    // The row of an entry by its stored name, "/" or "\\" between folders (the shown name may
    // be spelled for display).
    int RowOf(std::string stored) const
    {
        std::replace(stored.begin(), stored.end(), '\\', '/');
        const auto& rows = window->Rows().Rows();
        for (std::size_t r = 0; r < rows.size(); ++r) {
            std::string name = rows[r].StoredName;
            std::replace(name.begin(), name.end(), '\\', '/');
            if (name == stored)
                return static_cast<int>(r);
        }
        return -1;
    }
    void Select(int row)
    {
        QTreeView* view = window->ExtListView1();
        view->selectionModel()->clearSelection();
        view->selectionModel()->select(window->Rows().index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    bool Enabled(const char* name) const { return window->findChild<QAction*>(name)->isEnabled(); }
    std::vector<platform::ScriptedUiService::Call> Messages() const
    {
        return ui.CallsOf(platform::ScriptedUiService::Kind::Message);
    }

    test_support::TempFolder home{"viewer"};
    platform::ScriptedUiService ui;
    platform::ScopedUiService scopedUi{ui};
    platform::RecordingLauncher launcher;
    platform::ScopedLauncher scopedLauncher{launcher};
    std::unique_ptr<Peekwindow::TExplorer2> window;
    std::unique_ptr<TZipper> zipper;
};
