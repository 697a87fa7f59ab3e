#pragma once
// TForm6, the modal "Extract" dialog of both programs: what to extract (selected rows, all
// entries or a file specification), how existing files are treated, and where the entries go
// (a typed target, the history of recent targets, or a folder tree). It hands the choice to
// TUnzipper and afterwards, when asked, records where the entries went in a definition file or
// sends the archive to the trash.
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

#include "operations/core/file_operator.h"

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeView;
class TRadioGroup;
class TUnzipper;
struct TExtractOutcome;

// What the dialog asks of the window that shows it (Parcelon's explorer, Parcelpeek's viewer).
class IExtractDialogHost {
public:
    virtual ~IExtractDialogHost() = default;
    virtual bool IsViewer() const { return false; }
    // The host's extract folder and its clear-before-extracting flag.
    virtual QString ExtractFolder() const { return {}; }
    virtual bool ClearExtractFolder() const { return false; }
    // Parcelon: the explorer's current folder, proposed when the history is empty.
    virtual QString CurrentFolder() const { return {}; }
    // Closes the archive after it went to the trash.
    virtual void CloseArchive() {}
    // Parcelon in its ordinary mode: the explorer's tree moves to the target after a run.
    virtual void MoveTreeTo(const QString& folder) { (void)folder; }
};

class TForm6 : public QDialog {
    Q_OBJECT
public:
    TForm6(TUnzipper& unzipper, IExtractDialogHost* host = nullptr, QWidget* parent = nullptr);
    ~TForm6() override;  // FormDestroy: the history is written once more

    static constexpr int kHelpContext = 50;

    QLabel* Label1;
    QComboBox* IncCombo1;
    QPushButton* Extract;
    QPushButton* Cancel;
    QTabWidget* PageControl1;
    QWidget* What;
    QWidget* How;
    QWidget* Where;
    TRadioGroup* Files;
    QLineEdit* sklt;
    QCheckBox* foldername;
    QCheckBox* Keep;
    QCheckBox* Delete;
    TRadioGroup* Mode;
    QComboBox* PTShellCombo1;
    QTreeView* PTShellTree1;
    QToolButton* Newfolder;
    TFileOperator FileOperator1;

    // Set by the first Extract click that gets past the empty-target check; decides whether the
    // history is written on close.
    QString RememberedTarget;

    // Sets the "Files" choice as a click would (sklt follows it).
    void SetFilesIndex(int index);
    // The target text, and the dialog's tree moved to it.
    void SetTarget(const QString& folder);
    void FormShow();
    void FilesClick();
    void IncCombo1Change(const QString& text);
    void IncCombo1NewItem(const QString& text);
    void PTShellTree1Change(const QString& folder);
    void NewfolderClick();
    void ExtractClick();
    void FormClose();
    // Writes the definition beside the archive that records where every row of the contents
    // list goes in the remembered target.
    void MakeRetroQdx();

    // The folder shown by the dialog's tree.
    QString TreeFolder() const;
    void SetTreeFolder(const QString& folder);
    // A folder renamed in the tree (a new folder named there): the targets at it or inside it
    // take the new name and the tree stays on it.
    void FolderRenamed(const QString& from, const QString& to);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    // Parcelpeek's variant of the dialog.
    bool Viewer() const { return host_ && host_->IsViewer(); }
    void UpdateExtractEnabled();
    bool TargetUsable(const QString& target);
    // Empties the extract folder into the trash; false (with the message) when it may not be.
    bool ClearFolder(const QString& folder);

    TUnzipper& unzipper_;
    IExtractDialogHost* host_;
    QFileSystemModel* treeModel_;
    bool closed_ = false;
    bool followTreeFolder_ = false;  // the tree keeps its folder in view while it loads
};
