// A plain main window for builds without the explorer window's source: it shows the folder or
// archive it was given, so the host form and the program body can run on their own.
#include <QLabel>
#include <QMainWindow>

#include "explorer/host/explorer_link.h"

namespace {

class PlaceholderExplorer : public ExplorerLink {
 public:
  PlaceholderExplorer() {
    window_.setObjectName("Explorer2");
    window_.setWindowTitle("Parcelnav");
    label_ = new QLabel(&window_);
    label_->setMargin(12);
    window_.setCentralWidget(label_);
    window_.resize(640, 400);
  }
  QMainWindow* Window() override { return &window_; }
  void ShowFolder(const QString& folder, const QString&) override { label_->setText("Folder: " + folder); }
  void Restore() override {
    window_.showNormal();
    window_.raise();
    window_.activateWindow();
  }
  bool OpenArchive(const QString& path) override {
    label_->setText("Archive: " + path);
    return true;
  }
  void PackFiles(const QStringList& paths) override { label_->setText("Pack: " + paths.join(", ")); }

 private:
  QMainWindow window_;
  QLabel* label_;
};

}  // namespace

ExplorerLink* CreateExplorerWindow() { return new PlaceholderExplorer; }
