// The platform's windows: the Qt message boxes and pickers as the default UI service, and the
// file operations' progress window. Registered when the program starts, before main: every
// program that links the platform's window part has them.
#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>

#include "platform/core/file_operation.h"
#include "platform/desktop/qt_ui_service.h"

namespace platform {
namespace {

UiService& QtDefaultUi() {
  static QtUiService service;
  return service;
}

// Shown when the operation takes a moment.
class QtFileOperationProgress : public FileOperationProgress {
 public:
  QtFileOperationProgress(const FileOperation& op, int total) : simple_(op.flags & FOF_SIMPLEPROGRESS) {
    dlg_ = new QProgressDialog(QString(), "Cancel", 0, total, op.owner);
    dlg_->setWindowTitle(op.progressTitle);
    dlg_->setMinimumDuration(500);
    dlg_->setAutoClose(false);
    dlg_->setValue(0);
  }
  ~QtFileOperationProgress() override { delete dlg_.data(); }
  bool Step(int done, const QString& name) override {
    if (dlg_) {
      if (!simple_) dlg_->setLabelText(QFileInfo(name).fileName());
      dlg_->setValue(done);
    }
    QCoreApplication::processEvents();
    return !(dlg_ && dlg_->wasCanceled());
  }

 private:
  QPointer<QProgressDialog> dlg_;
  bool simple_;
};

std::unique_ptr<FileOperationProgress> MakeProgress(const FileOperation& op, int total) {
  return std::make_unique<QtFileOperationProgress>(op, total);
}

}  // namespace
}  // namespace platform

// Referenced by the link options of the platform's window part, so that every program linking
// it keeps this file and registers its windows.
extern "C" int parcelon_qt_platform_windows;
int parcelon_qt_platform_windows = [] {
  platform::SetDefaultUi(&platform::QtDefaultUi);
  platform::SetFileOperationProgressMaker(&platform::MakeProgress);
  return 1;
}();
