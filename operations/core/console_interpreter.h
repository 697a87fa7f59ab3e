#pragma once
// The command console's interpreter: folder commands (CD, DIR, MD, a drive letter, EXIT) and
// ZIP / UNZIP (also PKZIP / PKUNZIP) with classic switches, run through its own zip library
// component. It owns the console's folder; the window that shows it answers through
// IConsoleScreen, so the interpreter needs Qt Core alone.
#include <QString>
#include <QStringList>

#include <optional>

#include "operations/core/activity_gate.h"
#include "operations/core/word_parser.h"
#include "platform/ziplib/zip_library.h"

class QWidget;

class IConsoleScreen {
public:
    virtual void ShowPrompt(const QString& folder) = 0;  // the prompt: the folder followed by ">"
    virtual QString LineText() const = 0;
    virtual void ShowLine(const QString& text) = 0;
    virtual void LineToStart() = 0;                      // the cursor back to the line's start
    virtual void SetWaiting(bool on) = 0;                // the wait cursor around an operation
    virtual void Breathe() = 0;                          // after each zip library event
    virtual void Close() = 0;                            // EXIT, or a finished archive view
    virtual void OpenFolder(const QString& folder) = 0;  // DIR: the folder in the file manager
    virtual void ListArchive(const QString& path) = 0;   // -V: the archive in the explorer
    virtual QWidget* Owner() = 0;                        // owner of messages and the folder picker

protected:
    ~IConsoleScreen() = default;
};

class TConsoleInterpreter {
public:
    explicit TConsoleInterpreter(IConsoleScreen& screen);

    TFParse FParse1;
    ziplib::TZipLibrary Zip;
    bool UnzipMode = false;
    bool AskBeforeReplace = true;
    QString Operation;

    QString Folder() const { return folder_; }
    void SetFolder(const QString& folder);  // prompt and process folder together
    QString DriveRoot(const QString& letter) const;

    // One typed line; ignored while an operation runs.
    void analyse(const QString& line);
    bool Busy() const { return run_.has_value(); }
    // A close asked for while an operation runs: the operation is stopped and the screen closed
    // once it has returned. Returns false when nothing runs and the close may go ahead.
    bool DeferClose();
    void Abort() { Zip.AbortRequested = true; }

private:
    QStringList Words(const QString& line);
    void ChangeLine(const QStringList& words);
    bool ChangeFolder(const QString& folder);
    QString DriveRootOfPrompt() const;
    void ZipIt(const QStringList& words);
    bool ExtractOPeration(const QString& switches);
    void ExtractUnzipOPeration(const QString& switches);
    bool TestDrive(const QString& letter);
    int ViewZip(const QString& name);
    void ConnectZip();

    IConsoleScreen& screen_;
    QString folder_;
    std::optional<operations::ActivityGate::Token> run_;  // this console's ZIP or UNZIP under way
    bool closePending_ = false;
};
