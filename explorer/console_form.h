#pragma once
// Tcommand, "Parcelon Command line": a one-line DOS-like console with folder commands (CD, DIR,
// MD, a drive letter, EXIT) and ZIP / UNZIP (also PKZIP / PKUNZIP) with classic switches, run
// through the console's own zip library component.
#include <QLineEdit>
#include <QWidget>
#include <functional>

#include "operations/word_parser.h"
#include "platform/ziplib/zip_library.h"

class QToolButton;
class TForm1;

// The input line: Enter and Esc go to the console; files dropped on it are appended, quoted.
class TConsoleLine : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
    std::function<void()> OnEnter, OnEscape;
    std::function<void(const QStringList&)> OnFilesDropped;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

class Tcommand : public QWidget {
    Q_OBJECT
public:
    // FormCreate: geometry from the settings and the work folders. The window frees itself when
    // it closes.
    explicit Tcommand(QWidget* parent = nullptr);
    ~Tcommand() override;  // FormDestroy

    QLineEdit* Edit1;  // the prompt: the current folder followed by ">"
    TConsoleLine* Line;
    QToolButton* ExplorerButton;  // the caption button "E"
    QToolButton* HelpButton;
    TFParse FParse1;
    ziplib::TZipLibrary Zip;

    bool UnzipMode = false;
    bool AskBeforeReplace = true;
    QString Operation;
    QString FavoritesFolder;
    bool RestoreExplorer = false;

    // The folder the prompt shows (the prompt without its ">").
    QString Folder() const;
    void SetFolder(const QString& folder);  // prompt and process folder together

    void analyse(const QString& line);
    void LineKeyPress(int key);
    void FilesDropped(const QStringList& files);
    bool Busy() const { return busy_; }

    // Called after each zip library event has been shown, before pending events are processed
    // (tests act from inside a running operation here).
    std::function<void()> OnZipEvent;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void FormClose();
    void SaveGeometry();
    QStringList Words(const QString& line);
    void ChangeLine(const QStringList& words);
    bool ChangeFolder(const QString& folder);
    QString DriveRoot(const QString& letter) const;
    QString DriveRootOfPrompt() const;
    void ZipIt(const QStringList& words);
    bool ExtractOPeration(const QString& switches);
    void ExtractUnzipOPeration(const QString& switches);
    bool TestDrive(const QString& letter);
    int ViewZip(const QString& name);
    void ShowLine(const QString& text);
    void ZipEvent();
    void ConnectZip();

    bool busy_ = false;
    bool closePending_ = false;
    bool shown_ = false;
};

// The host's "Command line" (tray menu, Ctrl+Alt+K): opens the console on the process's
// current folder, or brings forward the one already open.
void OpenCommandConsole(TForm1& host);
// Ctrl+Alt+K on every window of the program while it has the focus (the desktop-wide key is the
// hot-key component's).
void AddCommandConsoleShortcut(TForm1& host, QWidget* window);
