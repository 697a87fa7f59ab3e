#pragma once
// What the job controller asks of the program that hosts it. Parcelon's host form and explorer
// and Parcelpeek's viewer implement it; the defaults suit a program without a notification icon
// or a window of its own (the command-line driver, tests).
#include <string>

class TUnzipper;

class IZipperHost {
public:
    virtual ~IZipperHost() = default;
    // The work folders: entries extracted for the program's own use, favourites shortcuts.
    // Empty: the controller takes the standard work folders.
    virtual std::string TempFolder() const { return {}; }
    virtual std::string FavoritesFolder() const { return {}; }
    // The notification icon's animated state with `hint` during a job, normal after.
    virtual void SetTrayBusy(bool busy, const std::string& hint)
    {
        (void)busy;
        (void)hint;
    }
    // The explorer repaints itself before a job's progress window comes up.
    virtual void RepaintWindow() {}
    // The listing controller whose open archive a delete copies its entries from; null: the
    // program's `Unzipper`.
    virtual TUnzipper* ListingController() { return nullptr; }
    // A written archive joins the recent lists.
    virtual void AddRecentArchive(const std::string& archive) { (void)archive; }
    // Called about every 20 ms while a job waits for another program's job on its archive: a
    // program with windows handles its pending events there, so it stays drawn and Esc reaches
    // the controller's CancelJob.
    virtual void WaitingForArchive() {}
    // Parcelpeek's controller: no notification icon, no delete, no rebuild, its own drive-root
    // and Bh runs.
    virtual bool IsViewer() const { return false; }
};
