/*
 * Answers UI requests in tests without showing anything. Each request first appends a Call to
 * calls, then takes the next answer from the queue for its kind. The file pickers all share one
 * queue through NextFiles. An empty queue gives the answer of a user backing out.
 */
#include "platform/desktop/scripted_ui_service.h"

#include <QDialog>
#include <QWidget>

namespace platform {

namespace {

QString OwnerName(QWidget* owner) { return owner ? owner->objectName() : QString(); }

template <typename T>
std::optional<T> Take(std::deque<T>& q) {
  // Prompt queues hold optional answers where nullopt already means cancel. They must go through
  // TakeAnswer, which returns the held optional instead of wrapping it again.
  static_assert(!std::is_same_v<T, std::optional<QString>>, "use TakeAnswer");
  if (q.empty()) return std::nullopt;
  T v = std::move(q.front());
  q.pop_front();
  return v;
}

// A scripted prompt answer; nullopt (cancelled) when none is left.
std::optional<QString> TakeAnswer(std::deque<std::optional<QString>>& q) {
  std::optional<QString> v;
  if (!q.empty()) {
    v = q.front();
    q.pop_front();
  }
  return v;
}

// Checked in this order: Cancel, then No, then Abort, else Ok. Buttons Yes and No give mrNo; Ok
// alone gives mrOk.
int BackOut(MsgButtons buttons) {
  if (buttons & mbCancel) return mrCancel;
  if (buttons & mbNo) return mrNo;
  if (buttons & mbAbort) return mrAbort;
  return mrOk;
}

}  // namespace

std::vector<ScriptedUiService::Call> ScriptedUiService::CallsOf(Kind kind) const {
  std::vector<Call> out;
  for (const Call& c : calls)
    if (c.kind == kind) out.push_back(c);
  return out;
}

int ScriptedUiService::MessageBox(QWidget* owner, const QString& caption, const QString& text, MsgIcon icon,
                                  MsgButtons buttons, MsgButton defaultButton) {
  calls.push_back({Kind::Message, OwnerName(owner), caption, text, icon, buttons, {}, defaultButton});
  // An unscripted message box backs out through the buttons it was shown with.
  return Take(messages_).value_or(BackOut(buttons));
}

std::optional<QString> ScriptedUiService::AskPassword(QWidget* owner, const QString& caption,
                                                      const QString& prompt, int) {
  calls.push_back({Kind::Password, OwnerName(owner), caption, prompt, MsgIcon::None, 0, {}});
  return TakeAnswer(passwords_);
}

std::optional<QString> ScriptedUiService::AskText(QWidget* owner, const QString& caption, const QString& prompt,
                                                  const QString&) {
  calls.push_back({Kind::Text, OwnerName(owner), caption, prompt, MsgIcon::None, 0, {}});
  return TakeAnswer(texts_);
}

// One queued list answers one picker call of any of the four kinds, in call order.
QStringList ScriptedUiService::NextFiles() { return Take(files_).value_or(QStringList()); }

QString ScriptedUiService::OpenFile(QWidget* owner, const FileDialogOptions& options) {
  calls.push_back({Kind::OpenFile, OwnerName(owner), options.caption, {}, MsgIcon::None, 0, options});
  const QStringList f = NextFiles();
  // A single-file picker uses the list's first name; an empty list means cancelled.
  return f.isEmpty() ? QString() : f.first();
}

QStringList ScriptedUiService::OpenFiles(QWidget* owner, const FileDialogOptions& options) {
  calls.push_back({Kind::OpenFile, OwnerName(owner), options.caption, {}, MsgIcon::None, 0, options});
  return NextFiles();
}

QString ScriptedUiService::SaveFile(QWidget* owner, const FileDialogOptions& options) {
  calls.push_back({Kind::SaveFile, OwnerName(owner), options.caption, {}, MsgIcon::None, 0, options});
  const QStringList f = NextFiles();
  return f.isEmpty() ? QString() : f.first();
}

QString ScriptedUiService::PickFolder(QWidget* owner, const QString& caption, const QString& folder) {
  FileDialogOptions o;
  o.caption = caption;
  o.folder = folder;
  // The options are built so that the recorded call shows the title and start folder like the
  // other pickers.
  calls.push_back({Kind::Folder, OwnerName(owner), caption, {}, MsgIcon::None, 0, o});
  const QStringList f = NextFiles();
  return f.isEmpty() ? QString() : f.first();
}

int ScriptedUiService::ExecDialog(QDialog& dialog) {
  calls.push_back({Kind::Dialog, OwnerName(dialog.parentWidget()), dialog.windowTitle(), dialog.objectName(),
                   MsgIcon::None, 0, {}});
  auto handler = Take(dialogs_);
  // Without a handler the form is cancelled. The result is also set on the dialog, so code reading
  // dialog.result() sees the same value.
  const int result = handler ? (*handler)(dialog) : int(mrCancel);
  dialog.setResult(result);
  return result;
}

void ScriptedUiService::Beep() { calls.push_back({Kind::Beep, {}, {}, {}, MsgIcon::None, 0, {}}); }

}  // namespace platform
