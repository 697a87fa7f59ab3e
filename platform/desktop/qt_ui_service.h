/*
 * Declares QtUiService, the UiService that answers each request with a real modal Qt dialog. The
 * platform's window part registers it as the default UI before main.
 */
#pragma once
#include "platform/core/ui_service.h"

namespace platform {

// The UI service that shows real Qt dialogs.
class QtUiService : public UiService {
 public:
  // defaultButton is made the default only when it is one of the offered buttons. The zero default
  // can never be offered, because buttons & 0 is always false, so Qt picks the default itself.
  int MessageBox(QWidget* owner, const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons,
                 MsgButton defaultButton = MsgButton(0)) override;
  std::optional<QString> AskPassword(QWidget* owner, const QString& caption, const QString& prompt,
                                     int maxLength) override;
  std::optional<QString> AskText(QWidget* owner, const QString& caption, const QString& prompt,
                                 const QString& initial) override;
  QString OpenFile(QWidget* owner, const FileDialogOptions& options) override;
  QStringList OpenFiles(QWidget* owner, const FileDialogOptions& options) override;
  QString SaveFile(QWidget* owner, const FileDialogOptions& options) override;
  QString PickFolder(QWidget* owner, const QString& caption, const QString& folder) override;
  int ExecDialog(QDialog& dialog) override;
  void Beep() override;
};

}  // namespace platform
