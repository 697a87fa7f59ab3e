// The host form's view of the explorer window.
#include "explorer/explorer_link.h"
#include "explorer/explorer_window.h"
#include "explorer/host_form.h"
#include "operations/unzipper.h"
#include "platform/work_folders.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QFile>
#include <QFileInfo>
#include <QTabBar>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <functional>
#include <memory>

namespace {

// For the scripts that drive the program: where the named controls of every dialog lie, once it
// is shown, as "geometry DIALOG.CONTROL X Y WIDTH HEIGHT" in the dialog's coordinates.
class DialogLayoutLog : public QObject {
public:
    explicit DialogLayoutLog(std::function<void(const QString&)> log) : log_(std::move(log)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && event->type() == QEvent::Show && dialog->isWindow() && !dialog->objectName().isEmpty()) {
            QPointer<QDialog> shown(dialog);
            QTimer::singleShot(300, dialog, [this, shown] {
                if (shown && shown->isVisible())
                    Log(shown);
            });
            // A dialog with pages logs its layout again for each page shown, then "page
            // DIALOG.TABS N".
            for (QTabWidget* tabs : dialog->findChildren<QTabWidget*>()) {
                if (tabs->property("layoutLogged").toBool())
                    continue;
                tabs->setProperty("layoutLogged", true);
                QObject::connect(tabs, &QTabWidget::currentChanged, dialog, [this, shown, tabs](int page) {
                    QTimer::singleShot(300, tabs, [this, shown, tabs, page] {
                        if (!shown || !shown->isVisible())
                            return;
                        Log(shown);
                        log_(QString("page %1.%2 %3").arg(shown->objectName(), tabs->objectName()).arg(page));
                    });
                });
            }
        }
        return false;
    }

private:
    void Log(QDialog* dialog)
    {
        for (QWidget* w : dialog->findChildren<QWidget*>()) {
            if (w->objectName().isEmpty() || !w->isVisible() || w->objectName().startsWith("qt_"))
                continue;
            const QPoint at = w->mapTo(dialog, QPoint(0, 0));
            log_(QString("geometry %1.%2 %3 %4 %5 %6")
                     .arg(dialog->objectName(), w->objectName())
                     .arg(at.x())
                     .arg(at.y())
                     .arg(w->width())
                     .arg(w->height()));
        }
        // The tabs of its pages, as "geometry DIALOG.TABS:N ...".
        for (QTabWidget* tabs : dialog->findChildren<QTabWidget*>()) {
            if (tabs->objectName().isEmpty() || !tabs->isVisible())
                continue;
            for (int i = 0; i < tabs->count(); ++i) {
                const QRect r = tabs->tabBar()->tabRect(i);
                const QPoint at = tabs->tabBar()->mapTo(dialog, r.topLeft());
                log_(QString("geometry %1.%2:%3 %4 %5 %6 %7")
                         .arg(dialog->objectName(), tabs->objectName())
                         .arg(i)
                         .arg(at.x())
                         .arg(at.y())
                         .arg(r.width())
                         .arg(r.height()));
            }
        }
        log_("shown " + dialog->objectName());
    }
    std::function<void(const QString&)> log_;
};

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
        log_ = qEnvironmentVariable("PARCELON_LISTING_LOG");
        if (!log_.isEmpty()) {
            dialogLog_ = std::make_unique<DialogLayoutLog>([this](const QString& line) { Log(line); });
            qApp->installEventFilter(dialogLog_.get());
        }
        if (!log_.isEmpty()) {
            // Where the tree went and how the panes stand, for the scripts that walk them.
            QObject::connect(&window_, &TExplorer2::FolderChanged, &window_,
                             [this](const QString& folder) { Log("folder " + folder); });
            QObject::connect(&window_, &TExplorer2::PanesChanged, &window_, [this](const QString& what) {
                QTimer::singleShot(300, &window_, [this, what] {
                    Log("panes " + what);
                    LogLayout();
                });
            });
        }
        if (!log_.isEmpty())
            QObject::connect(&window_, &TExplorer2::Listed, &window_, [this](const QString& archive, int rows) {
                // Once the pane is laid out: the rows that fit in the contents list's view.
                QTimer::singleShot(300, &window_, [this, archive, rows] {
                    auto* view = window_.findChild<QTreeView*>("ExtListView1");
                    const int rowHeight = qMax(1, view->sizeHintForRow(0));
                    const int shown = view->isVisible() ? qMin(rows, view->viewport()->height() / rowHeight) : 0;
                    Log(archive + '\t' + QString::number(rows) + '\t' + QString::number(shown));
                    LogLayout();
                });
            });
    }
    QMainWindow* Window() override { return &window_; }
    platform::TMRUFileList* RecentArchives() override { return window_.MRUFileList(1); }
    void ShowFolder(const QString& folder, const QString& viewStyle) override
    {
        static const QStringList styles = {"vsIcon", "vsSmallicon", "vsList", "vsReport"};
        if (const int style = int(styles.indexOf(viewStyle)); style >= 0)
            window_.SetViewStyle(style);
        window_.SetTreeFolder(folder);
    }
    void ShowLastDownloads() override { window_.lastdownloadClick(); }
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
        if (!log_.isEmpty())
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
    void Log(const QString& line) const
    {
        QFile file(log_);
        if (file.open(QIODevice::Append | QIODevice::Text))
            QTextStream(&file) << line << '\n';
    }
    // "geometry NAME X Y WIDTH HEIGHT" in the window's coordinates, for the controls scripts click.
    void LogLayout() const
    {
        auto place = [this](const QString& name, QWidget* w) {
            if (!w || !w->isVisible())
                return;
            const QPoint at = w->mapTo(&window_, QPoint(0, 0));
            Log(QString("geometry %1 %2 %3 %4 %5").arg(name).arg(at.x()).arg(at.y()).arg(w->width()).arg(w->height()));
        };
        for (const char* name : {"PTShellCombo1", "PTShellTree1", "PTShellList1", "ExtListView1", "PTShellList1Icons",
                                 "ExtListView1Icons", "UpOneLevelBtn"})
            place(name, window_.findChild<QWidget*>(name));
        for (QToolBar* bar : window_.findChildren<QToolBar*>())
            for (QAction* action : bar->actions())
                if (!action->objectName().isEmpty())
                    place(action->objectName(), bar->widgetForAction(action));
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
    QString log_;
    std::unique_ptr<DialogLayoutLog> dialogLog_;
};

}  // namespace

ExplorerLink* CreateExplorerWindow() { return new ExplorerWindowLink; }
