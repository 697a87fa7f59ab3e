// The host form's view of the explorer window.
#include "explorer/archive_controller.h"
#include "explorer/engine_archive_controller.h"
#include "explorer/explorer_link.h"
#include "explorer/explorer_window.h"
#include "platform/work_folders.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

// The bundled icons live in this static library; Qt needs them registered by name.
static void InitIcons() { Q_INIT_RESOURCE(icons); }

namespace {

class ExplorerWindowLink : public ExplorerLink {
public:
    ExplorerWindowLink() : window_(std::make_unique<EngineArchiveController>())
    {
        InitIcons();
        const platform::WorkFolders folders = platform::WorkFolderPaths();
        window_.TempFolder = folders.temp;
        window_.FavoritesFolder = folders.favorites;
        // Scripts that drive the program check what it listed through this log.
        const QString log = qEnvironmentVariable("PARCELON_LISTING_LOG");
        if (!log.isEmpty())
            QObject::connect(&window_, &TExplorer2::Listed, [log](const QString& archive, int rows) {
                QFile file(log);
                if (file.open(QIODevice::Append | QIODevice::Text))
                    QTextStream(&file) << archive << '\t' << rows << '\n';
            });
    }
    QMainWindow* Window() override { return &window_; }
    platform::TMRUFileList* RecentArchives() override { return window_.MRUFileList(1); }
    void ShowFolder(const QString& folder, const QString&) override { window_.SetTreeFolder(folder); }
    void Restore() override
    {
        window_.showNormal();
        window_.raise();
        window_.activateWindow();
    }
    bool OpenArchive(const QString& path) override
    {
        window_.Unzipper().SetArchive(path.toStdString());
        if (!window_.Unzipper().IsArchive())
            return false;
        window_.SetTreeFolder(QFileInfo(path).absolutePath());
        window_.MRUFileList1MRUItemClick(QFileInfo(path).absoluteFilePath());
        return true;
    }
    // Packing into a temporary archive needs the job controller, which is not here yet.
    void PackFiles(const QStringList&) override {}

private:
    TExplorer2 window_;
};

}  // namespace

ExplorerLink* CreateExplorerWindow() { return new ExplorerWindowLink; }
