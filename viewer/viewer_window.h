#pragma once
// Parcelpeek's one window: one archive at a time as a contents list, a toolbar (New, Open, the
// recent archives, Extract, View, Comment, Print) and a status bar with the archive's name,
// entry count, size and a close button. It has no archive code of its own: the controllers list,
// extract, add and comment; the shared dialogs do the rest.
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

#include "operations/core/unzipper_host.h"
#include "operations/core/zipper_host.h"

class QToolButton;
class QTreeView;
class TArchiveContentsModel;
class TEllipsisPanel;
struct TPrivateCopies;
class TUnzipper;
namespace platform {
class FolderWatcher;
class TMRUFileList;
}  // namespace platform

namespace Peekwindow {

class TExplorer2 : public QMainWindow, public IUnzipperHost {
    Q_OBJECT
public:
    explicit TExplorer2(QWidget* parent = nullptr);
    ~TExplorer2() override;

    // The name of an empty file given on the command line; NewClick proposes it, then clears it.
    QString PendingName;
    // The work folders and the extraction defaults, as the settings give them.
    QString DownloadFolder, UploadFolder, FavoritesFolder, TempFolder, ExtractFolder;
    bool ClearExtractFolder = false;

    TUnzipper& Unzipper() { return *unzipper_; }
    TArchiveContentsModel& Rows() { return *rows_; }
    QTreeView* ExtListView1() const { return ExtListView1_; }
    platform::TMRUFileList* MRUFileList2() const { return MRUFileList2_; }
    platform::FolderWatcher* Spy() const { return Spy_; }
    QString ShownArchive() const;

    // The listing step: status cleared, list emptied, the controller's listing, status set.
    void ListArchive(const QString& name);

    // Handlers.
    void Clearstatus();
    void SetStatus();
    void Close1Click();
    void MRUFileList2MRUItemClick(const QString& name);
    void PickitClick();
    void OpenClick();
    void NewClick();
    void ExtractClick();
    void ViewClick();
    void printClick();
    void ExtListView1DblClick();
    void CommentClick();
    void LMDForm1FMDragDrop(const QStringList& names);
    void SpyFilesChanged(const QStringList& newFiles);
    void oxForm1HelpSelect();

    // IUnzipperHost: the viewer's own listing rules, no notification icon.
    bool IsViewer() const override { return true; }
    // What the job controller asks of the viewer.
    IZipperHost& JobHost() { return *jobHost_; }

signals:
    // After every listing: the archive and its number of rows (scripts follow it through a log).
    void Listed(const QString& archive, int rows);

protected:
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void BuildToolbar();
    void BuildList();
    void BuildStatusBar();
    void ReadSettings();
    void EnableCommands(bool on, bool extract, bool comment);
    // Extracts a row's entry into the Temp folder as a private copy; none when no copy came out
    // of this run (an older copy of the name is removed first).
    TPrivateCopies ExtractRowToTemp(int row);
    int FirstSelectedRow() const;
    void ViewOrPrint(bool print);

    std::unique_ptr<TUnzipper> unzipper_;
    std::unique_ptr<IZipperHost> jobHost_;
    TArchiveContentsModel* rows_ = nullptr;
    QTreeView* ExtListView1_ = nullptr;
    TEllipsisPanel* Filename_ = nullptr;
    TEllipsisPanel* files_ = nullptr;
    TEllipsisPanel* kb_ = nullptr;
    QToolButton* Closeit_ = nullptr;
    platform::TMRUFileList* MRUFileList2_ = nullptr;
    platform::FolderWatcher* Spy_ = nullptr;
    bool downloadWhileMinimised_ = false;
};

// The program's viewer window.
extern QPointer<TExplorer2> Explorer2;

}  // namespace Peekwindow
