#pragma once
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "platform/core/ui_service.h"

namespace platform {

// The UI service for tests: records every call and answers from per-kind scripts. A call that
// finds no scripted answer gets the answer of a user who backs out: Cancel (or No, or the only
// button) for message boxes, nothing for prompts and pickers, mrCancel for forms.
class ScriptedUiService : public UiService {
 public:
  enum class Kind { Message, Password, Text, OpenFile, SaveFile, Folder, Dialog, Beep };

  struct Call {
    Kind kind;
    QString owner;    // objectName of the owner window, "" without one
    QString caption;  // message caption, prompt or picker title, a form's window title
    QString text;     // message text or prompt; for forms their objectName
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = 0;
    FileDialogOptions file;  // pickers
    MsgButton defaultButton = MsgButton(0);  // message boxes
  };

  std::vector<Call> calls;

  void AnswerMessage(int result) { messages_.push_back(result); }
  void AnswerPassword(std::optional<QString> password) { passwords_.push_back(std::move(password)); }
  void AnswerText(std::optional<QString> text) { texts_.push_back(std::move(text)); }
  // Answers OpenFile, OpenFiles, SaveFile and PickFolder in order; an empty list cancels.
  void AnswerFiles(QStringList files) { files_.push_back(std::move(files)); }
  void AnswerFile(const QString& file) { AnswerFiles(file.isEmpty() ? QStringList() : QStringList{file}); }
  // A form's answer: the handler may fill in the form's controls (it is not shown) and returns
  // its result.
  void AnswerDialog(std::function<int(QDialog&)> handler) { dialogs_.push_back(std::move(handler)); }
  void AnswerDialog(int result) {
    AnswerDialog([result](QDialog&) { return result; });
  }

  // The calls of one kind, in order.
  std::vector<Call> CallsOf(Kind kind) const;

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

 private:
  QStringList NextFiles();
  std::deque<int> messages_;
  std::deque<std::optional<QString>> passwords_;
  std::deque<std::optional<QString>> texts_;
  std::deque<QStringList> files_;
  std::deque<std::function<int(QDialog&)>> dialogs_;
};

}  // namespace platform
