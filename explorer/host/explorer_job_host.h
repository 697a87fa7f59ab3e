#pragma once
// What Parcelon's job and listing controllers ask of the program, answered by the explorer
// window: the work folders it was given, the notification icon's busy state (animated, with the
// archive as its hint) while archives are listed, extracted or written, the repaint before a
// job's progress window, the window's own listing controller for a delete's copies, and the
// recent lists a written archive joins.
#include "operations/core/unzipper_host.h"
#include "operations/core/zipper_host.h"

#include <QIcon>
#include <QPointer>
#include <QTimer>

class QSystemTrayIcon;
class TExplorer2;

class TExplorerJobHost : public IZipperHost, public IUnzipperHost {
public:
    explicit TExplorerJobHost(TExplorer2& window);
    ~TExplorerJobHost() override;

    std::string TempFolder() const override;
    std::string FavoritesFolder() const override;
    void SetTrayBusy(bool busy, const std::string& hint) override;
    void SetTrayBusy(bool busy) override;
    void RepaintWindow() override;
    void WaitingForArchive() override;
    TUnzipper* ListingController() override;
    void AddRecentArchive(const std::string& archive) override;
    bool IsViewer() const override { return false; }

    // The notification icon the busy state shows on; null: the host form's.
    QPointer<QSystemTrayIcon> Tray;
    // The mount table the drive map reads for the write commands (tests give their own).
    QString MountTable = "/proc/self/mounts";
    bool Busy() const { return depth_ > 0; }

private:
    QSystemTrayIcon* TrayIcon() const;
    void NextFrame();

    TExplorer2& window_;
    QTimer animation_;
    QIcon idleIcon_;
    int frame_ = 0;
    int depth_ = 0;  // busy calls not yet ended
};
