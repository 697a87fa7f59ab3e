#pragma once
// A listing and extraction controller over a contents model and view, in a test folder of its
// own, with the scripted UI service answering every question.
#include <sys/wait.h>
#include <utime.h>

#include <QTableView>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "operations/core/unzipper.h"
#include "platform/desktop/scripted_ui_service.h"
#include "qt_test_app.h"
#include "tests/builders/file_bytes.h"
#include "tests/builders/temp_folder.h"
#include "tests/builders/shell.h"

using test_support::TempFolder;

using platform::ScriptedUiService;

inline int Shell(const std::string& cmd) { return test_support::RunShell(cmd); }

inline void SetTime(const std::string& path, std::time_t t)
{
    struct utimbuf u{t, t};
    ::utime(path.c_str(), &u);
}

// The model keeps archive dates as clock readings (a value marked UTC showing the reading): the
// local clock reading of a Unix time in that form.
inline QDateTime ClockReading(std::time_t t)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(t);
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

// A controller with a view over a contents model, in a test folder of its own.
class UnzipperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.setModel(&model);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setSelectionMode(QAbstractItemView::MultiSelection);
    }
    std::string Make(const std::string& cmd) { return "cd '" + dir.path().string() + "' && { " + cmd + "; } >/dev/null"; }
    void List(const std::string& archive)
    {
        u.ResetListing();
        u.SetArchive(archive);
        u.ListArchive(archive, &view);
    }
    std::string Text(int row, int column) const
    {
        return model.data(model.index(row, column), Qt::DisplayRole).toString().toStdString();
    }
    int RowOf(const std::string& name) const
    {
        for (int r = 0; r < model.rowCount(); ++r)
            if (Text(r, TArchiveContentsModel::colName) == name)
                return r;
        return -1;
    }
    std::vector<ScriptedUiService::Call> Messages() const { return ui.CallsOf(ScriptedUiService::Kind::Message); }

    QApplication& app = TestApp();
    TempFolder dir;
    ScriptedUiService ui;
    platform::ScopedUiService scoped{ui};
    TArchiveContentsModel model;
    QTableView view;
    TUnzipper u;
};

