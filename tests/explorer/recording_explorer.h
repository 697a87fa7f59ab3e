#pragma once
#include <QMainWindow>
#include <QStringList>
#include <QSystemTrayIcon>
#include <functional>

#include "explorer/host/explorer_link.h"

// An explorer window that records what the host asks of it. OpenArchive takes names ending in
// ".zip" (any case) as archives.
class RecordingExplorer : public ExplorerLink {
 public:
  QStringList calls;  // "ShowFolder <folder> <style>", "Restore", "OpenArchive <path>", "PackFiles a|b"
  std::function<void(const QString&)> onCall;
  std::function<void()> onDropClip;

  QMainWindow* Window() override { return &window_; }
  // A notification icon of the window's own, as where the desktop has a tray (none by default).
  QSystemTrayIcon* tray = nullptr;
  QSystemTrayIcon* TrayIcon() override { return tray; }
  void ShowFolder(const QString& folder, const QString& style) override { Record("ShowFolder " + folder + " " + style); }
  void Restore() override { Record("Restore"); }
  bool OpenArchive(const QString& path) override {
    if (!path.endsWith(".zip", Qt::CaseInsensitive)) return false;
    Record("OpenArchive " + path);
    return true;
  }
  void PackFiles(const QStringList& paths) override { Record("PackFiles " + paths.join('|')); }
  // Kept apart from `calls`: every Exit drops the clip.
  void DropClip() override {
    if (onDropClip) onDropClip();
  }
  bool tipStaysOn = true;  // the tip dialog's check box when it closes
  bool TipAtStart(bool show) override {
    Record(show ? "Tip shown" : "Tip off");
    return show && tipStaysOn;
  }

 private:
  void Record(const QString& c) {
    calls << c;
    if (onCall) onCall(c);
  }
  QMainWindow window_;
};
