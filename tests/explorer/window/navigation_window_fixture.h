/*
 * Sets each test up under one temporary root with home, config, data and xdg-config folders,
 * points the program's and the XDG variables at them, and installs the scripted UI service and the
 * recording launcher. A test then calls Open to build and show a fresh window, and uses the
 * helpers to find its children by object name and to read or select rows of the folder list's
 * QFileSystemModel. SetUp has to run before Open, and TearDown undoes each step in the reverse
 * order.
 */
#pragma once
// The explorer window offscreen with the scripted UI service, its own settings, work folders and
// trash under one temporary folder, for the navigation, view and file-command tests.
#include "explorer/window/explorer_window.h"
#include "operations/core/archive_contents_model.h"
#include "operations/forms/ellipsis_panel.h"
#include "platform/desktop/launcher.h"
#include "platform/desktop/mru_file_list.h"
#include "platform/desktop/scripted_ui_service.h"
#include "platform/core/work_folders.h"
#include "tests/builders/scoped_env.h"
#include "tests/builders/shell.h"
#include "tests/builders/temp_folder.h"
#include "tests/explorer/window/window_test_app.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileSystemModel>
#include <QLabel>
#include <QTest>
#include <QTreeView>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace nav_test {

namespace fs = std::filesystem;

using window_test::App;

// A nonzero shell status becomes an exception, so a failed tool stops the test instead of leaving
// a missing file to surface later.
inline void RunTool(const std::string& command)
{
    if (test_support::RunShell(command) != 0)
        throw std::runtime_error("failed: " + command);
}

inline void WriteFile(const fs::path& path, const std::string& text)
{
    // ofstream does not create folders, so the parents are made first; a failed write is not
    // reported.
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

inline QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        folder.emplace("parcelon-navigation");
        root = folder->path();
        for (const char* sub : {"home", "config", "data", "xdg-config"})
            fs::create_directories(root / sub);
        env.emplace();
        env->Set("PARCELON_HOME", (root / "home").string());
        env->Set("PARCELON_CONFIG", (root / "config").string());
        env->Set("XDG_DATA_HOME", (root / "data").string());        // the trash, the desktop entries
        env->Set("XDG_CONFIG_HOME", (root / "xdg-config").string());  // mimeapps.list
        env->Unset("DBUS_SESSION_BUS_ADDRESS");                     // no desktop file manager is asked
        // Called only after the variables are set, so it sees the temporary home and config.
        platform::EnsureWorkFolders();
        installed.emplace(ui);
        launched.emplace(launcher);
    }
    void TearDown() override
    {
        // The window goes first, while the services it may call are still installed and the folder
        // it lists still exists.
        window.reset();
        launched.reset();
        installed.reset();
        env.reset();
        folder.reset();
    }
    TExplorer2& Open()
    {
        // Each call replaces any window an earlier call opened.
        window = std::make_unique<TExplorer2>();
        const platform::WorkFolders work = platform::WorkFolderPaths();
        window->TempFolder = work.temp;
        window->FavoritesFolder = work.favorites;
        window->resize(1000, 700);
        window->show();
        return *window;
    }
    QAction* Action(const char* name) { return window->findChild<QAction*>(name); }
    QTreeView* FolderList() { return window->findChild<QTreeView*>("PTShellList1"); }
    QString Panel(const char* name) { return window->findChild<QLabel*>(name)->text(); }
    QString FilenamePanel() { return window->findChild<TEllipsisPanel*>("Filename")->GetCaption(); }
    QStringList History() { return window->MRUFileList(4)->Items(); }

    // The names the folder list shows once the model has read its folder.
    QStringList Listed()
    {
        // The cast relies on the folder list using a QFileSystemModel.
        auto* model = static_cast<QFileSystemModel*>(FolderList()->model());
        QStringList names;
        // While the model is still reading, fewer rows may show; the names are sorted so the order
        // they load in doesn't matter.
        const QModelIndex rootIndex = model->index(model->rootPath());
        for (int row = 0; row < model->rowCount(rootIndex); ++row)
            names << model->index(row, 0, rootIndex).data().toString();
        names.sort();
        return names;
    }
    // Waits until the folder list shows exactly these names.
    bool ListedBecomes(QStringList expected)
    {
        expected.sort();
        // Polls for up to 5000 ms and returns false on timeout, leaving the assertion to the
        // caller.
        return QTest::qWaitFor([&] { return Listed() == expected; }, 5000);
    }
    // Selects items of the folder list by name (after they are listed).
    void Select(const QStringList& names)
    {
        auto* model = static_cast<QFileSystemModel*>(FolderList()->model());
        FolderList()->clearSelection();
        for (const QString& name : names) {
            // Looks the row up by full path; a name not loaded yet gives an invalid index, and the
            // fatal failure ends only this helper, not the test.
            const QModelIndex item = model->index(model->rootPath() + "/" + name);
            ASSERT_TRUE(item.isValid()) << name.toStdString();
            // Select with Rows adds whole rows without dropping earlier picks; the selection is
            // cleared once, before the loop.
            FolderList()->selectionModel()->select(item, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // A zip made by the zip tool holding one file.
    fs::path MakeZip(const fs::path& archive)
    {
        fs::create_directories(archive.parent_path());
        WriteFile(root / "src" / "note.txt", "a note for the archive\n");
        // Zip runs from inside src so the archive stores the bare name note.txt rather than its
        // full path.
        RunTool("cd " + test_support::Quote((root / "src").string()) + " && zip -q " + test_support::Quote(archive.string()) +
            " note.txt");
        return archive;
    }
    // A definition beside an archive, as the job controller writes it.
    fs::path MakeDefinition(const fs::path& archive)
    {
        fs::path definition = archive;
        // For example /x/a.zip gives /x/a.Qdx.
        definition.replace_extension(".Qdx");
        WriteFile(definition, "[Location]\nFile=" + archive.string() + "\nType=Zip\n\n[Contents]\nCount=1\nFile0=" +
                                  (root / "src" / "note.txt").string() + "\n");
        return definition;
    }

    // Members are destroyed in reverse order, so ui and launcher outlive the scoped installers
    // that hold them.
    std::optional<test_support::TempFolder> folder;
    std::optional<test_support::ScopedEnv> env;
    fs::path root;
    platform::ScriptedUiService ui;
    platform::RecordingLauncher launcher;
    std::optional<platform::ScopedUiService> installed;
    std::optional<platform::ScopedLauncher> launched;
    std::unique_ptr<TExplorer2> window;
};

}  // namespace nav_test
