/*
 * Answers the job and listing controllers for the explorer window. SetTrayBusy counts nested busy
 * calls in depth_. Only the first start and the last end switch the tray icon between its saved
 * idle image and a three-frame animation, where NextFrame swaps the image every 150 ms. Folders,
 * repaints and the listing controller go straight to the window. A written archive joins the
 * window's recent list and exactly one host list.
 */
#include "explorer/host/explorer_job_host.h"
#include "platform/core/raw_path.h"

#include "explorer/window/explorer_window.h"
#include "operations/forms/fallback_icons.h"
#include "explorer/host/host_form.h"
#include "operations/core/unzipper.h"
#include "platform/desktop/mru_file_list.h"

#include <QCoreApplication>
#include <QSystemTrayIcon>

#include <algorithm>

namespace {
constexpr int kFrameMs = 150;
const char* const kFrames[] = {"archive-insert", "view-refresh", "package-x-generic"};
}  // namespace

TExplorerJobHost::TExplorerJobHost(TExplorer2& window) : window_(window)
{
    animation_.setInterval(kFrameMs);
    QObject::connect(&animation_, &QTimer::timeout, [this] { NextFrame(); });
}

TExplorerJobHost::~TExplorerJobHost() = default;

std::string TExplorerJobHost::TempFolder() const { return platform::PathStdString(window_.TempFolder); }

std::string TExplorerJobHost::FavoritesFolder() const { return platform::PathStdString(window_.FavoritesFolder); }

QSystemTrayIcon* TExplorerJobHost::TrayIcon() const
{
    // The Tray pointer, while set and its object alive (QPointer clears itself on deletion), comes
    // before the host form's icon.
    if (Tray)
        return Tray;
    return Form1 ? Form1->TrayIcon() : nullptr;
}

void TExplorerJobHost::SetTrayBusy(bool busy, const std::string& hint)
{
    // A delete's copies are a listing inside a job: the icon stays busy until the outer one ends.
    const int before = depth_;
    // Ends never push the count below 0, so an unmatched end is ignored. Start, start, end leaves
    // depth 1 with the animation still running.
    depth_ = busy ? depth_ + 1 : std::max(0, depth_ - 1);
    QSystemTrayIcon* tray = TrayIcon();
    if (!tray)
        return;
    // The hint changes on every start but only on the final end, so an inner end keeps the outer
    // job's hint.
    if (busy || depth_ == 0)
        tray->setToolTip(QString::fromStdString(hint));
    if (before == 0 && depth_ > 0) {
        // The icon is saved on the first start so that the last end can put it back.
        idleIcon_ = tray->icon();
        frame_ = 0;
        animation_.start();
    } else if (before > 0 && depth_ == 0) {
        animation_.stop();
        tray->setIcon(idleIcon_);
    }
}

void TExplorerJobHost::SetTrayBusy(bool busy)
{
    // Starting shows the listing controller's archive name as the hint; ending sets it back to
    // "Parcelon".
    SetTrayBusy(busy, busy ? window_.Unzipper().ArchiveName : std::string("Parcelon"));
}

void TExplorerJobHost::NextFrame()
{
    if (QSystemTrayIcon* tray = TrayIcon())
        tray->setIcon(ThemeIcon(kFrames[frame_++ % 3]));
}

void TExplorerJobHost::RepaintWindow()
{
    // repaint paints at once rather than queueing; a hidden window is skipped.
    if (window_.isVisible())
        window_.repaint();
}

// The window keeps drawing while the job waits for another program's job on its archive.
void TExplorerJobHost::WaitingForArchive() { QCoreApplication::processEvents(); }

TUnzipper* TExplorerJobHost::ListingController() { return &window_.Unzipper(); }

void TExplorerJobHost::AddRecentArchive(const std::string& archive)
{
    const QString name = QString::fromStdString(archive);
    // The window's own list 1 gets the name when it exists. Then the window's HostMRU gets it if
    // set, otherwise the host form's MRUFileList1, so at most one host list receives it.
    if (platform::TMRUFileList* own = window_.MRUFileList(1))
        own->AddItem(name);
    if (window_.HostMRU)
        window_.HostMRU->AddItem(name);
    else if (Form1 && Form1->MRUFileList1)
        Form1->MRUFileList1->AddItem(name);
}
