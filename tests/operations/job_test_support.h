#pragma once
// A job controller installed as the program's one, over settings that hold the first-run values
// its jobs read, and the peers that judge what it writes.
#include "operations/core/unzipper.h"
#include "operations/core/zipper.h"
#include "platform/core/settings_store.h"

#include "dialog_test_env.h"

#include <QApplication>
#include <QTableView>

struct JobControllers {
    TZipper zipper;
    TUnzipper unzipper;
    TZipper* previousZipper = Zipper;
    TUnzipper* previousUnzipper = Unzipper;
    QTableView view;
    TArchiveContentsModel rows;

    explicit JobControllers(const char* format = "Zip")
    {
        platform::TRegistry reg(platform::HKEY_USERS);
        reg.OpenKey("\\.Default\\Software\\Parcelon\\Standard", true);
        reg.WriteInteger("compression", 6);
        reg.WriteBool("UsePaths", true);
        reg.WriteBool("IncludeDirectoryEntries", false);
        reg.WriteBool("Recurse", true);
        reg.WriteBool("IncludeHiddenFiles", false);
        reg.OpenKey("\\.Default\\Software\\Parcelon\\Format", true);
        reg.WriteString("Default", format);
        Zipper = &zipper;
        Unzipper = &unzipper;
        view.setModel(&rows);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    ~JobControllers()
    {
        Zipper = previousZipper;
        Unzipper = previousUnzipper;
    }

    // Lists an archive into the view, as the explorer does.
    void List(const std::string& archive)
    {
        unzipper.SetArchive(archive);
        unzipper.ResetListing();
        unzipper.ListArchive(archive, &view);
    }
    // The stored names of the rows with the given stored names, selected in the view.
    std::vector<std::string> Select(const std::vector<std::string>& stored)
    {
        std::vector<std::string> names;
        view.clearSelection();
        for (int i = 0; i < rows.rowCount(); ++i) {
            const TArchiveRow& row = rows.Row(i);
            for (const std::string& want : stored)
                if (row.StoredName == want) {
                    view.selectionModel()->select(rows.index(i, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
                    names.push_back(row.StoredName);
                }
        }
        return names;
    }
};

// The peers' verdicts.
inline int ZipTest(const std::string& archive) { return RunTool("unzip -tq " + test_support::Quote(archive)); }
inline int LhaTest(const std::string& archive) { return RunTool("lhasa t " + test_support::Quote(archive)); }
inline int BhTest(const std::string& archive)
{
    return RunTool(std::string(PARCELON_ARCPROBE) + " test " + test_support::Quote(archive));
}
// The entry names a peer lists, one per line.
inline std::string ZipNames(const std::string& archive)
{
    std::string out;
    RunTool("unzip -Z1 " + test_support::Quote(archive), &out);
    return out;
}
