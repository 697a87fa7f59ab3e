#pragma once
// TNewForm, "New Archive file": the user browses folders in a tree and a file list, collects
// files and folders (each with an optional comment) into a selection, picks the archive's name,
// format, folder and options, and the dialog runs the job on the job controller. Mode 1 makes a
// new archive and records its definition or favourite; mode 0 adds to the open archive.
#include "operations/forms/form_widgets.h"
#include "operations/core/job_description.h"
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSlider;
class QSplitter;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class TUnzipper;

class TNewForm : public QDialog, public THowToControls {
    Q_OBJECT
public:
    // The "move files" check box, not QWidget::move.
    using THowToControls::move;
    static inline const QString kCaption = "New Archive file";

    explicit TNewForm(QWidget* parent = nullptr);
    ~TNewForm() override;

    // Set by the caller before showing.
    TUnzipper* Lister = nullptr;   // the open archive (add mode); null: the program's Unzipper
    QString StartFolder;           // where the tree opens; empty: the process's current folder
    // Create mode: the archive's full path to propose (the tree opens on its folder); empty: a
    // free "Newone" name in the tree's folder.
    QString ProposedName;
    QString FavoritesFolder;       // empty: the standard work folder's
    // Parcelon's filter prompt (its filter dialog); without one the filter items are hidden,
    // as in Parcelpeek. Answers the mask, or nothing when cancelled.
    std::function<std::optional<QString>(QWidget* owner, const QString& current)> AskFilter;
    // The new archive joins the calling program's recent lists and is opened there.
    std::function<void(const QString& archive)> OnArchiveCreated;

    // Parcelpeek's dialog: no per-file comments (no Addcomment1, no Ctrl+Q), and the
    // selection's popup only enables Delete1 and Clearall1. Set once, before showing.
    bool ViewerDialog = false;
    void SetViewerDialog();
    int Mode = 1;  // 1 create a new archive, 0 add to the open archive
    bool OnWherePage = false;
    bool Filtered = false;
    QString SavedTreeFolder;

    QLabel* Label1;
    QLineEdit* Edit1;
    QComboBox* ZipType;
    QComboBox* PTShellCombo1;
    QToolButton* GOup;
    QTreeView* PTShellTree1;
    QTabWidget* PageControl1;
    QWidget* What;
    QWidget* HowTo;
    QWidget* Where;
    QWidget* TabSheet2;
    QSplitter* oxSplit1;   // the What page: shell list above the selection
    QSplitter* oxSplit2;   // the tree beside the pages
    QTreeView* PTShellList1;
    QToolBar* Folder;
    QAction* ToolbarButton972;
    QLineEdit* Filtre;
    QAction* ToolbarButton973;
    QAction* ToolbarButton974;
    QAction* ToolbarButton975;
    QTreeWidget* Selection;
    QLineEdit* Include;
    QLineEdit* Exclude;
    QLineEdit* Modified;
    QLabel* Label9;
    QComboBox* Path;
    QToolButton* SpeedButton1;
    QGroupBox* Update1;
    QButtonGroup* Update1Items;  // "None", "Twice a day", "Every day", "Every week"
    QGroupBox* ModeGroup;        // the "Mode" radio group (objectName "Mode")
    QButtonGroup* ModeItems;     // "Full", "Refresh", "Update"
    QCheckBox* keep;
    QPushButton* Cancel;
    QPushButton* Createit;
    QMenu* PopupMenu1;
    QAction* Addcomment1;
    QAction* Delete1;
    QAction* Clearall1;
    QAction* Zoom2;
    QMenu* PopupMenu2;
    QAction* All;
    QAction* Addtoselection1;
    QAction* Filter1;
    QAction* Zoom1;

    void SetMode(int mode) { Mode = mode; }
    // The add-mode preset of Parcelon's Add command: the archive's pages and format hidden, the
    // name fixed to the archive, "To", "A&dd" and the caption "Add to".
    void PresetAdd(const QString& archive);

    // The tree's folder, and moving it.
    QString TreeFolder() const;
    void SetTreeFolder(const QString& folder);
    // The shell list's selected items (full paths, in list order).
    QStringList SelectedListItems() const;
    // The rows' paths and comments, in order.
    QStringList RowPaths() const;
    bool IsInlist(const QString& text) const;
    // True while the job runs: the buttons are off and closing is ignored.
    bool Running() const { return running_; }

    void FormCreate();
    void FormShow();
    void FormDestroy();
    void CreateitClick();
    void ZipTypeChange();
    void Edit1Exit();
    void Update1Click();
    void PageControl1Change();
    void PTShellTree1Change();
    void PathChange();
    void SpeedButton1Click();
    void GOupClick();
    void AllClick();
    void Addtoselection1Click();
    void AddtoZipClick();
    void LMDForm1FMDragDrop(const QStringList& files);
    void Delete1Click();
    void Clearall1Click();
    void PopupMenu1Popup();
    void Addcomment1Click();
    void ViewitClick();
    void Filter1Click();
    void FiltreExit();
    void Unfilter1Click();
    void Zoom1Click();
    void Zoom2Click();
    bool Takecare(const QString& name) const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTop();
    void BuildLeft();
    void BuildWhat();
    void BuildHowTo();
    void BuildWhere();
    void BuildAdvanced();
    void BuildMenus();
    void LinkTreeToList(bool on);
    void AddRow(const QString& path, bool intoEmptyRow);
    void RowsChanged();
    void SetSplit(int percent);
    void SetFormatControls(bool zip, bool lha);
    void RunAdd();
    void RunCreate();
    // The job the dialog describes, in `format`, to the archive `archive`.
    TJobDescription DescribeJob(JobFormat format, const std::string& archive) const;
    void RefuseName(const QString& message);
    TUnzipper* OpenArchive() const;
    QString FavoritesFolderPath() const;

    QFileSystemModel* treeModel_;
    QFileSystemModel* listModel_;
    bool linked_ = false;
    bool followTreeFolder_ = false;  // the tree keeps its folder in view while it loads
    bool running_ = false;
    bool destroyed_ = false;
    bool addArchiveWritable_ = true;
};
