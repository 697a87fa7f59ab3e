#pragma once
// What the controllers ask of the windows around them: the run's progress window, the password
// prompt, the hourglass, the contents list behind a view, the icon of an entry's type and the
// folder views a run writes into. The controllers build on Qt Core alone; the dialogs library
// fills this in with its windows whenever it is linked into a program. A program without it
// (the command-line drivers) runs with none: no progress window, no hourglass, the password
// prompt answers Cancel, a view has no contents list.
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QAbstractItemModel;
class QItemSelectionModel;
class QObject;

class IRunWindows {
public:
    virtual ~IRunWindows() = default;

    // The progress window of the run under way (one at a time). `creating`: a job run, else an
    // extraction; `hidden`: made but not shown (silent or quiet runs); Abort and Esc call `cancel`.
    virtual void OpenStatus(bool creating, const QString& archive, const QString& firstEntry, bool hidden,
                            std::function<void()> cancel)
    {
        (void)creating, (void)archive, (void)firstEntry, (void)hidden, (void)cancel;
    }
    virtual void CloseStatus() {}
    virtual bool StatusOpen() const { return false; }
    virtual void StatusEntry(const QString& entry) { (void)entry; }
    virtual void StatusPercent(int percent) { (void)percent; }
    // A new entry already `percent` done: its bar drawn once, not from 0 and again.
    virtual void StatusEntryAt(const QString& entry, int percent)
    {
        StatusEntry(entry);
        StatusPercent(percent);
    }
    virtual void HideStatus() {}
    virtual void ShowStatus() {}
    virtual void RepaintStatus() {}

    // The password prompt; nothing when cancelled. `clear`: the edit starts empty, else it keeps
    // the text typed last.
    virtual std::optional<QString> AskPassword(bool clear)
    {
        (void)clear;
        return std::nullopt;
    }
    virtual void SetWaitCursor(bool on) { (void)on; }

    // The rows and the selection behind a contents list's view; none for anything else.
    virtual QAbstractItemModel* ModelOf(QObject* view)
    {
        (void)view;
        return nullptr;
    }
    virtual QItemSelectionModel* SelectionOf(QObject* view)
    {
        (void)view;
        return nullptr;
    }
    // The icon (a QIcon in a QVariant) of an entry's type, asked by its name alone.
    virtual QVariant EntryIcon(const QString& name)
    {
        (void)name;
        return {};
    }
    // The folder views that show `target` stop watching it while the answer is held, and read
    // their folders once when it is released.
    virtual std::shared_ptr<void> PauseFolderViews(const QString& target)
    {
        (void)target;
        return nullptr;
    }
};

// The windows in use: the dialogs library's when it is linked, else the windowless defaults.
IRunWindows& RunWindows();
// Installs `windows` (null: the windowless defaults); the dialogs library does it at start-up.
void InstallRunWindows(IRunWindows* windows);

// The longest password the prompts take.
inline constexpr int kPasswordLength = 80;

// The run's progress window through RunWindows(); each update does nothing when none is open.
// The entry line before the first entry, in Parcelon (Parcelpeek leaves it empty).
inline const QString kSearchingText = QStringLiteral("Searching....please wait");
// What a job's progress window shows while another program's job writes the same archive.
inline const QString kWaitingText = QStringLiteral("Waiting for another job on this archive to end");
void OpenStatusform(bool creating, const QString& archive, const QString& firstEntry, bool hidden,
                    std::function<void()> cancel);
// Hides and frees the run's window.
void FreeStatusform();
bool StatusformOpen();
void StatusEntry(const QString& entry);
void StatusPercent(int percent);
void StatusEntryAt(const QString& entry, int percent);
void HideStatusform();
void ShowStatusform();
void RepaintStatusform();
// The password prompt of the runs; nothing when cancelled or when there are no windows.
std::optional<QString> AskRunPassword(bool clear);
