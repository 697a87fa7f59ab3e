// The host form's view of the explorer window.
#include "explorer/host/explorer_link.h"
#include "explorer/window/explorer_window.h"
#include "explorer/host/host_form.h"
#include "operations/forms/script_log.h"
#include "operations/core/unzipper.h"
#include "platform/core/folder_alias.h"
#include "platform/core/work_folders.h"
#include "platform/desktop/file_system_model.h"

#include <QAction>
#include <QFileInfo>
#include <QScrollBar>
#include <QFileSystemModel>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

namespace {

class ExplorerWindowLink : public ExplorerLink {
public:
    ExplorerWindowLink()
    {
        const platform::WorkFolders folders = platform::WorkFolderPaths();
        window_.TempFolder = folders.temp;
        window_.FavoritesFolder = folders.favorites;
        // Update Favorites runs the host's favourites scheduler on every favourite.
        window_.OnZipItOn = [](int kind) {
            if (Form1)
                Form1->ZipItOn(kind);
        };
        // Scripts that drive the program check what it listed, and how much of it shows, through
        // this log; it also says where the controls they click are.
        if (!script_log::Enabled())
            return;
        script_log::FollowDialogs();
        // "tree PATH" where the tree went and "panes WHAT" how the panes stand, for the scripts
        // that walk them.
        QObject::connect(&window_, &TExplorer2::FolderChanged, &window_,
                         [](const QString& folder) { script_log::Line("tree " + folder); });
        QObject::connect(&window_, &TExplorer2::PanesChanged, &window_, [this](const QString& what) {
            QTimer::singleShot(300, &window_, [this, what] {
                script_log::Line("panes " + what);
                LogLayout();
            });
        });
        // "folder PATH<TAB>ROWS" whenever the folder list's folder or its number of rows changed
        // (looked at five times a second: the model adds rows in batches, some before the list
        // is on the folder), so that scripts click its rows once they are there.
        auto* poll = new QTimer(&window_);
        poll->setInterval(200);
        QObject::connect(poll, &QTimer::timeout, &window_, [this] {
            auto* list = window_.findChild<QTreeView*>("PTShellList1");
            auto* model = list ? qobject_cast<QFileSystemModel*>(list->model()) : nullptr;
            if (!model)
                return;
            const QString line = "folder " + platform::RowPath(list->rootIndex()) + '\t' +
                                 QString::number(model->rowCount(list->rootIndex()));
            if (line != lastFolderLine_) {
                lastFolderLine_ = line;
                script_log::Line(line);
            }
            // The tree's current row moves when folders above it come, go or load: its place is
            // logged again whenever it changed, so drops aim at where it is now.
            if (const QString row = TreeCurrentLine(); !row.isEmpty() && row != lastTreeLine_) {
                lastTreeLine_ = row;
                script_log::Line(row);
            }
        });
        poll->start();
        // "toolbar NAME shown|hidden" when a toolbar is closed or brought back.
        for (const char* name : {"FilesTb", "Toolstb", "HelpTb", "Archivetb", "Foldertb"}) {
            auto* bar = window_.findChild<QToolBar*>(name);
            QObject::connect(bar->toggleViewAction(), &QAction::toggled, &window_, [this, name](bool on) {
                script_log::Line(QString("toolbar ") + name + (on ? " shown" : " hidden"));
                QTimer::singleShot(300, &window_, [this] { LogLayout(); });
            });
        }
        // "toolbar NAME docked DOCK" when a toolbar dragged away docks where it was let go.
        QObject::connect(&window_, &TExplorer2::ToolbarDocked, &window_, [this](const QString& bar, const QString& dock) {
            script_log::Line("toolbar " + bar + " docked " + dock);
            QTimer::singleShot(300, &window_, [this] { LogLayout(); });
        });
        // The tree scrolls as folders load: where its current folder lies is logged again.
        auto* relog = new QTimer(&window_);
        relog->setSingleShot(true);
        relog->setInterval(100);
        QObject::connect(relog, &QTimer::timeout, &window_, [this] { LogLayout(); });
        QObject::connect(window_.findChild<QTreeView*>("PTShellTree1")->verticalScrollBar(), &QScrollBar::valueChanged,
                         relog, qOverload<>(&QTimer::start));
        QObject::connect(&window_, &TExplorer2::Listed, &window_, [this](const QString& archive, int rows) {
            // Once the pane is laid out: the rows that fit in the contents list's view.
            QTimer::singleShot(300, &window_, [this, archive, rows] {
                const int shown = script_log::RowsInView(window_.findChild<QTreeView*>("ExtListView1"), rows);
                script_log::Line(archive + '\t' + QString::number(rows) + '\t' + QString::number(shown));
                LogLayout();
            });
        });
        // "find ARCHIVE<TAB>ROWS" after each step of Find and Continue ("find <TAB>0": no more).
        QObject::connect(&window_, &TExplorer2::FindWalked, &window_, [this](const QString& archive, int rows) {
            QTimer::singleShot(300, &window_, [this, archive, rows] {
                script_log::Line("find " + archive + '\t' + QString::number(rows));
                LogLayout();
            });
        });
        // "folder PATH<TAB>ROWS" each time the folder list has read the folder it shows, so that
        // scripts click its rows only once they are there.
        auto* list = window_.findChild<QTreeView*>("PTShellList1");
        auto* model = qobject_cast<QFileSystemModel*>(list->model());
        QObject::connect(model, &QFileSystemModel::directoryLoaded, &window_, [list, model](const QString& path) {
            if (path == model->rootPath())
                script_log::Line("folder " + platform::RealPathOf(path) + '\t' + QString::number(model->rowCount(list->rootIndex())));
        });
    }
    QMainWindow* Window() override { return &window_; }
    void DropClip() override { window_.DropClip(true); }
    platform::TMRUFileList* RecentArchives() override { return window_.MRUFileList(1); }
    void ShowFolder(const QString& folder, const QString& viewStyle) override
    {
        static const QStringList styles = {"vsIcon", "vsSmallicon", "vsList", "vsReport"};
        if (const int style = int(styles.indexOf(viewStyle)); style >= 0)
            window_.SetViewStyle(style);
        window_.SetTreeFolder(folder);
    }
    void ShowLastDownloads() override { window_.lastdownloadClick(); }
    void SetDownloadFolder(const QString& folder) override { window_.SetDownloadWatch(folder); }
    void StopDownloadWatch() override { window_.StopDownloadWatch(); }
    void SetHostFolders(const QString& download, const QString& upload) override
    {
        window_.DownloadFolder = download;
        window_.UploadFolder = upload;
    }
    void SetHostHooks(platform::TMRUFileList* hostRecent, std::function<void()> stop,
                      std::function<void()> start) override
    {
        window_.HostMRU = hostRecent;
        window_.OnStop = std::move(stop);
        window_.OnStart = std::move(start);
    }
    bool TipAtStart(bool show) override
    {
        window_.TipsAtStartup = show;
        if (show)
            window_.ShowTipOfTheDay();
        return window_.TipsAtStartup;
    }
    void SetShellMenuChecked(bool on) override
    {
        if (auto* item = window_.findChild<QAction*>("shell"))
            item->setChecked(on);
    }
    void Restore() override
    {
        window_.showNormal();
        window_.raise();
        window_.activateWindow();
        // After a command-line listing the archive pane shows at its usual share.
        if (listedBeforeShow_ && window_.Rows().rowCount() > 0)
            window_.SetArchiveSplit(window_.ArchivePercent);
        listedBeforeShow_ = false;
        if (script_log::Enabled())
            QTimer::singleShot(300, &window_, [this] { LogLayout(); });
    }
    bool OpenArchive(const QString& path) override
    {
        if (!window_.ListCommandLineArchive(QFileInfo(path).absoluteFilePath()))
            return false;
        ShowArchivePane();
        return true;
    }
    void PackFiles(const QStringList& paths) override
    {
        window_.DragParam(paths);
        ShowArchivePane();
    }

private:
    // Where the controls scripts click lie, in the window's coordinates.
    void LogLayout()
    {
        script_log::Layout(window_, {"PTShellCombo1", "PTShellTree1", "PTShellList1", "ExtListView1",
                                     "PTShellList1Icons", "ExtListView1Icons", "UpOneLevelBtn", "FilesTb",
                                     "Toolstb", "HelpTb", "Foldertb", "Archivetb", "Dock971Host", "Dock973Host",
                                     "ExtListView2", "find", "nextfile", "backtoexplorer"});
        // The tree's current folder, where drops onto the tree are aimed.
        if (const QString row = TreeCurrentLine(); !row.isEmpty()) {
            lastTreeLine_ = row;
            script_log::Line(row);
        }
    }

    // "geometry PTShellTree1.current X Y W H FOLDER": where the tree's current row lies in the
    // window's coordinates, and its folder; "" while the tree is hidden or has no current row.
    QString TreeCurrentLine()
    {
        auto* tree = window_.findChild<QTreeView*>("PTShellTree1");
        auto* model = tree ? qobject_cast<QFileSystemModel*>(tree->model()) : nullptr;
        if (!model || !tree->isVisible())
            return {};
        const QModelIndex current = tree->currentIndex();
        const QRect r = tree->visualRect(current);
        if (!r.isValid())
            return {};
        const QPoint at = tree->viewport()->mapTo(&window_, r.topLeft());
        return QString("geometry PTShellTree1.current %1 %2 %3 %4 %5")
            .arg(at.x())
            .arg(at.y())
            .arg(r.width())
            .arg(r.height())
            .arg(platform::RowPath(current));
    }

    // The archive pane at its usual share, now or when the window is next shown.
    void ShowArchivePane()
    {
        if (window_.isVisible())
            window_.SetArchiveSplit(window_.ArchivePercent);
        else
            listedBeforeShow_ = true;
    }

    TExplorer2 window_;
    bool listedBeforeShow_ = false;
    QString lastFolderLine_;
    QString lastTreeLine_;
};

}  // namespace

ExplorerLink* CreateExplorerWindow() { return new ExplorerWindowLink; }
