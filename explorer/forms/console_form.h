#pragma once
// Tcommand, "Parcelon Command line": a one-line DOS-like console. The commands are the
// interpreter's (operations/core/console_interpreter.h); this window shows its prompt and line,
// keeps its place on the screen and its folder in the settings.
#include <QLineEdit>
#include <QWidget>
#include <functional>

#include "operations/core/console_interpreter.h"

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

class Tcommand : public QWidget, private IConsoleScreen {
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
    QString FavoritesFolder;
    bool RestoreExplorer = false;

    // The folder the prompt shows (the prompt without its ">").
    QString Folder() const { return interpreter_.Folder(); }
    void SetFolder(const QString& folder) { interpreter_.SetFolder(folder); }

    void analyse(const QString& line) { interpreter_.analyse(line); }
    void LineKeyPress(int key);
    void FilesDropped(const QStringList& files);
    bool Busy() const { return interpreter_.Busy(); }
    TConsoleInterpreter& Interpreter() { return interpreter_; }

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

    // What the interpreter asks of its screen.
    void ShowPrompt(const QString& folder) override;
    QString LineText() const override;
    void ShowLine(const QString& text) override;
    void LineToStart() override;
    void SetWaiting(bool on) override;
    void Breathe() override;
    void Close() override;
    void OpenFolder(const QString& folder) override;
    void ListArchive(const QString& path) override;
    QWidget* Owner() override { return this; }

    TConsoleInterpreter interpreter_{*this};
    bool shown_ = false;
};

// The host's "Command line" (tray menu, Ctrl+Alt+K): opens the console on the process's
// current folder, or brings forward the one already open.
void OpenCommandConsole(TForm1& host);
// Ctrl+Alt+K on every window of the program while it has the focus (the desktop-wide key is the
// hot-key component's).
void AddCommandConsoleShortcut(TForm1& host, QWidget* window);
