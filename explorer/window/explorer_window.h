#pragma once
// TExplorer2, "Parcelnav": folder tree, folder list over the archive contents list, status
// panels, five toolbars and the main menu. Clicking an archive in the folder list lists it.
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAbstractItemView;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeView;
class TArchiveContentsModel;
class TExplorerJobHost;
struct TPrivateCopies;
class TUnzipper;
class TEllipsisPanel;
class QTimer;
class TWindowEvents;
namespace platform { class FolderWatcher; class TMRUFileList; class TRegistry; }
class Tfindfile;
#include "encoder/net_code_types.h"
#include "explorer/window/command_states.h"

namespace encoder { class TNetCode; }

class TExplorer2 : public QMainWindow {
    Q_OBJECT
public:
    // The window lists through its own listing controller.
    explicit TExplorer2(QWidget* parent = nullptr);
    ~TExplorer2() override;

    // Set by the program body from the host form's folders.
    QString TempFolder, FavoritesFolder, DownloadFolder, UploadFolder;
    std::function<void()> OnStop;                  // pauses the scheduler while shown
    platform::TMRUFileList* HostMRU = nullptr;     // the host form's recent list

    // Private state of the window.
    QStringList ClipEntries;
    bool ClipEntriesExist = false;
    int HistoryIndex = 0, FilteredCount = 0, FoundIndex = 0, SavedTreePercent = 0;
    QString LastTreeFolder, SavedFolder, MasterArchive;
    bool DownloadsScanned = false, PanesSwapped = false, FavoritesView = false, FilesOnly = false;
    bool ClicksEnabled = false, FolderFilterOn = false, FolderFilterKept = false, ArchiveGonePending = false;
    bool FindMode = false, PanesRotated = false, ShowFolders = true, DownloadView = false, UploadView = false;
    bool LastArchivesView = false, HistoryMove = false, ArchiveFilterKept = false;
    int ArchivePercent = 53;

    TUnzipper& Unzipper() { return *unzipper_; }
    TArchiveContentsModel& Rows() { return *rows_; }

    void ClearStatus();
    void SetStatus();
    void SetAction();
    void Close1Click();
    void ParentClick();
    void OpenFolderListItem(const QString& path);  // the folder-list click on one item
    void Open1Click();
    void MRUFileList1MRUItemClick(const QString& fileName);
    void PickitClick();
    // The command line: an archive is listed with the tree on its folder (false when the file
    // is no archive); other files and folders are packed into a new temporary archive that is
    // then listed (DragParam).
    bool ListCommandLineArchive(const QString& path);
    void DragParam(const QStringList& paths);
    void FilterClick();
    void Unfilter2Click();
    void filteron2Exit();
    void About1Click();
    // The commands that answer "is not available in this version." when chosen.
    QStringList CommandsNotBuilt() const { return notBuilt_; }
    void FilenameDblClick();
    void MoveTreeToArchiveFolder();
    void SetTreeFolder(const QString& folder);
    QString TreeFolder() const;
    // Split of the right-hand side: the folder list's share in percent (100: contents hidden).
    void SetArchiveSplit(int percent);
    int ArchiveSplit() const { return archiveSplit_; }
    bool PopupAutoPopup() const { return popupAutoPopup_; }
    platform::TMRUFileList* MRUFileList(int n) const;
    void EmptyTempFolder();

    // Self-extracting archives (commands/sfx.cpp). The stubs lie in the program's folder unless
    // another folder is set here (tests point it at the built stubs).
    void SetSfxStubFolder(const QString& folder);
    void MakesfxClick();
    void UnsfxClick();
    // Encoding and decoding a file of the folder list (commands/encode.cpp).
    encoder::TNetCode& NetCode1();
    void EncodeClick();
    void DecodeClick();
    // Cut, copy and paste of entries between archives (commands/clip.cpp). Dropping the clip
    // sends entries cut and never pasted to the trash when asked.
    void Cut1Click();
    void Copy1Click();
    void Paste1Click();
    void DropClip(bool trashCuts);
    // Find file in the found archives, and Continue (commands/find.cpp).
    void Findfile1Click();
    void nextfileClick();
    Tfindfile& FindFileDialog();

    // The commands that write archives: Add, New and Quick add (commands/add.cpp), Delete
    // (commands/delete.cpp), the comment (commands/comments.cpp), Refresh and Update
    // (commands/refresh.cpp).
    void Add1Click();
    void NewClick();
    void AddtoZipClick();
    void DeleteClick();
    void Addacomment1Click();
    void RefreshzfClick();
    void UpdateZipClick();
    // What the job and listing controllers ask of the program (work folders, busy icon, recent
    // lists).
    TExplorerJobHost& JobHost() { return *jobHost_; }

    // Commands that take entries out of the open archive (commands/extract.cpp).
    void ExtractClick();
    void Openwithnotepad1Click();
    void Print1Click();
    void ExtListView1DblClick();
    void Install1Click();
    void ViewitClick();
    // The found-archives view (explorer_found_view.cpp): File > "Last &Archive " opens the
    // last-archives dialog, which shows what it found here; FoundArchives are the full paths of
    // the view's rows, in order.
    void LastZipentries1Click();
    void SetDisplay();
    void ShowFoundArchives(const QStringList& files);
    QStringList FoundArchives() const;
    void ExtListView2DblClick();
    void BackClick();
    void AssigndriveClick();  // File > "Assign drive"
    // The tip of the day (commands/tips.cpp): TipOfTheDay1's show-at-start-up option, its dialog
    // (whose check box sets the option) and the Tips command, which keeps Tip "Mode" in step.
    bool TipsAtStartup = true;
    void ShowTipOfTheDay();
    void IDEAClick();

    // Navigation (navigation.cpp): the folder history, the folder list's contents and its filter.
    void PTShellTree1Change(const QString& folder);
    void PreviousClick();
    void nextClick();
    void MRUFileList4MRUItemClick(const QString& folder);
    void GOupClick();
    void Newfolder1Click();
    void SelectAll1Click();
    void Filter1Click();
    void Unfilter1Click();
    void FiltreExit();
    void FiltreDblClick();
    QString FolderFilter() const { return folderFilter_; }
    // Whether the folder list shows an item: folders only in the normal view with ShowFolders.
    bool ShowsFolders() const;

    // Views and panes (views.cpp). Styles: 0 icons, 1 small icons, 2 list, 3 details.
    void SetViewStyle(int style);
    int ViewStyle() const { return viewStyle_; }
    void Showfolder1Click();
    void Swappan1Click();
    void Rotatepan1Click();
    void ShowTreeview1Click();
    int TreePercent() const;
    void SetTreePercent(int percent);

    // The special views (special_views.cpp); the host's folders when it exists, else the fields.
    void lastdownloadClick();
    void LastuploadClick();
    void FavoritClick();
    QString HostDownloadFolder() const;
    QString HostUploadFolder() const;
    QString HostFavoritesFolder() const;

    // Favourites, Save as and properties (commands/favourites.cpp).
    void AddtoFavorits1Click();
    void DFavoritClick();
    void UpdateFavoritsClick();
    void Showproperties1Click();
    void Saveas1Click();
    std::function<void(int)> OnZipItOn;  // the host's favourites run (TForm1.ZipItOn)

    // The folder list's commands (commands/folder_commands.cpp).
    void CutClick();
    void CopyClick();
    void PasteClick();
    void DelitClick();
    void Property1Click();
    void Findit1Click();
    void Refresh1Click();
    // Renames a file or folder in its own folder (the name typed in the folder list or the
    // tree); a taken name, or one that would lead out of the folder, is refused with a message.
    bool RenameItem(const QString& path, const QString& newName);
    void PTShellList1Edited(const QString& oldPath, const QString& newPath);
    // View > "Shell context menu": the shell verbs switched as the item's check mark now says.
    void shellClick();
    // A toolbar's own close button: the toolbar hidden and its View > "Toolbar" item unchecked.
    void CloseToolbar(const QString& toolbar);
    void FilesTbClose();
    void ToolstbClose();
    void HelpTbClose();
    void ArchivetbClose();
    void FoldertbClose();
    // The folder-list selection (full paths, list order), else the tree's folder.
    QStringList FolderSelection(bool orTreeFolder) const;
    // The window's events (window_events.cpp): the messages it posts to itself, the tree-refresh
    // timer, the download watcher, drag and drop, keys, the web commands and the minimise.
    enum { WM_ARCHIVEGONE = 0x464, WM_REFRESHFILES = 0x465, WM_REFRESHTREE = 0x466 };
    void PostMessage(int message);  // handled when the event loop reaches it
    void WMArchiveGone();
    void WMRefreshFiles();
    void WMRefreshTree();
    void PTShellList1DeleteItem();
    // Drags name their source control's class ("TPTShellTree", "TPTShellList", "TExtListView",
    // "TEllipsisPanel"); a control takes drags only from a control of another class.
    bool DragAccepted(const QString& sourceClass, const QString& targetClass) const;
    void PTShellTree1DragDrop(const QString& sourceClass, const QPoint& at);  // at: in the tree's viewport
    void PTShellList1DragDrop(const QString& sourceClass);
    void ExtListView1DragDrop(const QString& sourceClass);
    void FilenameDragDrop(const QString& sourceClass);
    void LMDForm1FMDragDrop(const QStringList& names);  // files dropped from another program
    void SetDownloadWatch(const QString& folder);
    void StopDownloadWatch();
    void SpyFilesChanged(const QStringList& newFiles, const QStringList& deletedFiles);
    void MRUFileList3MRUItemClick(const QString& fileName);
    void LMDApp1Minimize();
    void WebClick();
    void FwebClick();
    void HomePage1Click();
    // Help > Help, F1 and the Help toolbar: the help file at its contents; the caption's help
    // button (where the window manager offers one): the window's own section.
    void HelpClick();
    void oxForm1HelpSelect();
    QStringList DraggedPaths;                  // the files of the drop being handled
    QTimer* Timer1 = nullptr;                  // 3 s tree checks after a Delete in the tree
    platform::FolderWatcher* Spy = nullptr;    // the download folder
    std::function<void()> OnStart;             // runs the scheduler again when minimised
    QString HomePageAddress;                   // the product's home page ("" : none)

    // A toolbar let go at a point of the screen docks in the place under it: above the folder
    // list (Dock971), above the contents list (Dock973), the window's top (TopDock) or bottom
    // (Dock972). False, leaving it floating, anywhere else.
    bool DockToolbar(QToolBar* bar, const QPoint& globalPos);
    // Where a toolbar is docked: one of the four names above, "" while it floats.
    QString ToolbarDock(const QString& toolbar) const;

signals:
    // After every listing shown: the archive and its number of rows.
    void Listed(const QString& archive, int rows);
    // After each step of Find and Continue: the archive found and its rows, or "" and 0.
    void FindWalked(const QString& archive, int rows);
    // The tree and folder list moved to a folder; the view style or the panes changed
    // ("style N", "swap", "rotate", "tree").
    void FolderChanged(const QString& folder);
    void PanesChanged(const QString& what);
    // A toolbar docked where it was let go.
    void ToolbarDocked(const QString& toolbar, const QString& dock);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildActions();
    void BuildMenus();
    void BuildToolbars();
    void BuildPanes();
    void BuildStatusBar();
    void BuildRecentLists();
    void WireCommandsNotBuilt();
    void BuildExtractCommands();
    // The first selected row of the contents list, or -1.
    int FirstSelectedRow() const;
    // Extracts that row alone into the Temp folder for View, Print and the double click, as a
    // private copy (a copy left by an earlier run is never taken for this run's).
    TPrivateCopies ExtractRowToTemp(int row);
    void UseCopyOfSelectedEntry(const std::function<void(const TPrivateCopies&)>& use);
    void WireArchiveDialogs();
    // After a write: the archive listed again and the folder list brought up to date.
    void ListAfterWrite(const QString& archive, bool clearFilter);
    void RewriteOpenArchive(int mode, const std::function<bool(const std::string&)>& addSources);
    // The folder list's selected items (full paths, in list order).
    QStringList SelectedFolderListItems() const;
    void WireViewCommands();
    void WireNavigation();
    void WireFolderCommands();
    void WireNameEditing();
    void WireShellMenu();
    void WireToolbarCloseButtons();
    void WireToolbarDocks();
    QMainWindow* PaneDock(const QString& dock) const;
    void SaveToolbarDocks(platform::TRegistry& reg) const;
    void RestoreToolbarDocks(const platform::TRegistry& reg);
    void BuildViewTwins();
    void ApplyFolderListFilter();
    void CountFilteredFiles();
    void ShowTreeFolderInList(const QString& folder);
    void ShowFolderListView();
    void SwapTreePanes();
    void RotatePanes();
    void EnterSpecialView();
    void FormCreate();
    void FormShow();
    void FormClose();
    void SaveLayout();
    void ListCore(const QString& name, bool keepMode, bool clearFilter);
    void RestoreSplit();
    void Enable(std::initializer_list<const char*> names, bool on);
    void SetVisibleByName(const char* name, bool on);
    QAction* Act(const char* name, const QString& caption, const QString& shortcut = {}, const char* icon = nullptr,
                 bool enabled = true);
    void ApplyFilter(const QString& spec, bool permanent);
    void ScanDownloads();
    void ShowContentsPopup(const QPoint& at);
    bool OpenCurrentItem(QTreeView* list);
    void AdjustContentsColumns();
    void WireWindowEvents();
    bool RowsToExtract() const;
    bool AddToOpenArchive(const QStringList& paths, bool recurse);
    void ShowWebFolder(const QString& value);
    friend class TWindowEvents;
    TWindowEvents* events_ = nullptr;
    void WireSfxCommands();
    void WireEncodeCommands();
    void WireFindCommands();
    void WireClipCommands();
    struct ClipEntry {
        QString shown;   // the row's "Path" column and caption
        QString stored;  // the name as the archive stores it
    };
    std::vector<ClipEntry> SelectedEntries() const;
    QString ClipFolderPath();
    bool ClipTakes(const std::vector<ClipEntry>& entries);
    std::vector<ClipEntry> CopySelectedToClip(const std::vector<ClipEntry>& entries);
    void AddToClip(const ClipEntry& entry, bool cut);
    void ClipChanged();
    bool FindInFoundArchive(int row);
    int FindFrom(int first);  // the first found archive from `first` on that matches, or -1
    // Ends a find walk that found nothing more: no archive is open afterwards.
    void EndFindWalk();
    // Lists the found archive of that row of the found-archives view.
    void OpenFoundArchive(int row);
    // A listing or a find walk runs: a listing started now would run inside it (through the
    // pending events it processes) and is refused.
    bool ListingUnderWay() const;
    QString SelectedFolderListFile() const;
    // `existing` is a copy: the encoder's FileName, which the second decode changes.
    std::string DecodeOverExisting(const std::string& encoded, std::string existing, encoder::TFmt format);

    std::unique_ptr<TExplorerJobHost> jobHost_;  // made first: the controllers hold it
    TUnzipper* unzipper_;
    TArchiveContentsModel* rows_;
    QFileSystemModel* treeModel_;
    QFileSystemModel* listModel_;
    QSplitter* oxSplit1_;
    QSplitter* oxSplit2_;
    QTreeView* PTShellTree1_;
    QTreeView* PTShellList1_;
    QTreeView* ExtListView1_;
    QTreeView* ExtListView2_;
    QComboBox* PTShellCombo1_;
    TEllipsisPanel* Filename_;
    QLabel* nbr_;
    QLabel* files_;
    QLabel* kb_;
    QLineEdit* filteron2_;
    QLineEdit* Filtre_;
    QMenu* PopupMenu1_;
    platform::TMRUFileList* MRUFileList1_;
    platform::TMRUFileList* MRUFileList2_;
    platform::TMRUFileList* MRUFileList3_;
    platform::TMRUFileList* MRUFileList4_;
    QWidget* folderPane_ = nullptr;    // oxSplit2's panes, whichever order they are in
    QWidget* contentsPane_ = nullptr;
    QAbstractItemView* folderIcons_ = nullptr;    // the two lists in the styles other than details
    QAbstractItemView* contentsIcons_ = nullptr;
    QString treeFolder_;                  // the folder the tree and the folder list show
    QString folderFilter_ = "*.*";        // the folder list's file filter
    int viewStyle_ = 3;
    int archiveSplit_ = 100;
    bool popupAutoPopup_ = false;
    bool shownOnce_ = false;
    bool frameKept_ = false;  // the frame, once the window manager made it, was put on the screen
    bool closing_ = false;
    bool treeRowsMoving_ = false;
    bool followTreeFolder_ = false;       // the tree keeps its folder in view while it loads
    QSet<QString> wired_;  // actions bound to a command of this window
    QStringList notBuilt_;  // the others: they answer that they are not available
    TCommandStates commandStates_;  // each command group's own state (explorer/commands/*_state)
};

extern QPointer<TExplorer2> Explorer2;

// The folder list's font for a file name: the kinds the program writes bold, those it reads italic.
enum class FolderListFont { Normal, Bold, Italic };
FolderListFont FolderListFontFor(const QString& name);
