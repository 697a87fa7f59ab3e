/*
 * Implements the UI service with modal Qt dialogs: message boxes, password and text prompts, file
 * and folder pickers, running a given dialog, and the system beep. Each call builds its dialog,
 * runs it with exec() and turns the outcome into the service's own values. A message box answers
 * with an mr... result taken from the pressed standard button. A cancelled prompt answers
 * std::nullopt, and a cancelled picker an empty string or list. The three file pickers share
 * Configure for folder, file name, filters and default suffix, and OpenFile is OpenFiles cut down
 * to its first choice.
 */
#include "platform/desktop/qt_ui_service.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform {

namespace {

// Pairs each of the service's button flags with the Qt standard button shown for it. MessageBox
// walks this table, so a flag missing here is never shown.
constexpr std::pair<MsgButton, QMessageBox::StandardButton> kButtons[] = {
    {mbOK, QMessageBox::Ok},       {mbCancel, QMessageBox::Cancel}, {mbYes, QMessageBox::Yes},
    {mbNo, QMessageBox::No},       {mbAbort, QMessageBox::Abort},   {mbRetry, QMessageBox::Retry},
    {mbIgnore, QMessageBox::Ignore},
};

// Maps a pressed Qt button back to the service's result code. Any button outside the table counts
// as Cancel.
int ResultOf(QMessageBox::StandardButton b) {
  switch (b) {
    case QMessageBox::Ok: return mrOk;
    case QMessageBox::Cancel: return mrCancel;
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    case QMessageBox::Abort: return mrAbort;
    case QMessageBox::Retry: return mrRetry;
    case QMessageBox::Ignore: return mrIgnore;
    default: return mrCancel;
  }
}

// An icon kind the switch does not name gets no icon at all.
QMessageBox::Icon QtIcon(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Question: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
  }
}

// Only options that are set are applied, so an empty folder, name, filter or extension leaves Qt's
// own default in place. The filter text is converted to Qt name filters by QtNameFilters.
void Configure(QFileDialog& dlg, const FileDialogOptions& o) {
  if (!o.folder.isEmpty()) dlg.setDirectory(o.folder);
  if (!o.fileName.isEmpty()) dlg.selectFile(o.fileName);
  if (!o.filter.isEmpty()) dlg.setNameFilters(QtNameFilters(o.filter));
  if (!o.defaultExt.isEmpty()) dlg.setDefaultSuffix(o.defaultExt);
}

}  // namespace

int QtUiService::MessageBox(QWidget* owner, const QString& caption, const QString& text, MsgIcon icon,
                            MsgButtons buttons, MsgButton defaultButton) {
  // The system's texts break lines with a lone CR, as Windows message boxes do.
  QString shown = text;
  // CR LF pairs must become one LF before lone CRs are replaced. In the other order, "a\r\nb"
  // would turn into "a\n\nb" and show a blank line.
  shown.replace("\r\n", "\n");
  shown.replace('\r', '\n');
  QMessageBox box(QtIcon(icon), caption, shown, QMessageBox::NoButton, owner);
  for (const auto& [ours, qt] : kButtons) {
    if (buttons & ours) {
      QPushButton* b = box.addButton(qt);
      if (ours == defaultButton) box.setDefaultButton(b);
    }
  }
  // With no button flags at all, the box still gets an OK button, so it can be closed by a click.
  if (buttons == 0) box.addButton(QMessageBox::Ok);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  // No button was clicked when the box is closed by Escape or by its window's close button. That
  // counts as Cancel unless No is offered without Cancel. For example, mbYes|mbNo closed this way
  // answers mrNo, while mbOK answers mrCancel.
  if (!clicked) return (buttons & mbCancel) || !(buttons & mbNo) ? mrCancel : mrNo;
  return ResultOf(box.standardButton(clicked));
}

// Builds the dialog by hand, because the text field must hide what is typed. The label, field and
// buttons are children of dlg and are deleted with it.
std::optional<QString> QtUiService::AskPassword(QWidget* owner, const QString& caption, const QString& prompt,
                                                int maxLength) {
  QDialog dlg(owner);
  dlg.setWindowTitle(caption);
  auto* layout = new QVBoxLayout(&dlg);
  layout->addWidget(new QLabel(prompt, &dlg));
  auto* edit = new QLineEdit(&dlg);
  edit->setEchoMode(QLineEdit::Password);
  // A maxLength of zero or less sets no limit and keeps QLineEdit's own limit.
  if (maxLength > 0) edit->setMaxLength(maxLength);
  layout->addWidget(edit);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
  QObject::connect(box, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  layout->addWidget(box);
  // Cancel gives std::nullopt, while an accepted empty field gives an empty string, so callers can
  // tell the two apart.
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  return edit->text();
}

std::optional<QString> QtUiService::AskText(QWidget* owner, const QString& caption, const QString& prompt,
                                            const QString& initial) {
  bool ok = false;
  const QString text = QInputDialog::getText(owner, caption, prompt, QLineEdit::Normal, initial, &ok);
  // ok, not the text, decides the outcome. Accepting an empty field still returns "".
  if (!ok) return std::nullopt;
  return text;
}

// Runs the multi-file picker and keeps only the first chosen file. It returns "" when the picker
// is cancelled.
QString QtUiService::OpenFile(QWidget* owner, const FileDialogOptions& options) {
  FileDialogOptions o = options;
  const QStringList files = OpenFiles(owner, o);
  return files.isEmpty() ? QString() : files.first();
}

QStringList QtUiService::OpenFiles(QWidget* owner, const FileDialogOptions& options) {
  QFileDialog dlg(owner, options.caption);
  Configure(dlg, options);
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  // With mustExist, only existing files can be picked; otherwise any name may be typed.
  dlg.setFileMode(options.mustExist ? QFileDialog::ExistingFiles : QFileDialog::AnyFile);
  if (dlg.exec() != QDialog::Accepted) return {};
  return dlg.selectedFiles();
}

QString QtUiService::SaveFile(QWidget* owner, const FileDialogOptions& options) {
  QFileDialog dlg(owner, options.caption);
  Configure(dlg, options);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  // Qt asks before overwriting unless this option is on, so it is switched on exactly when
  // overwritePrompt is false.
  dlg.setOption(QFileDialog::DontConfirmOverwrite, !options.overwritePrompt);
  // Cancelling, or accepting with nothing selected, gives an empty string.
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
  return dlg.selectedFiles().first();
}

QString QtUiService::PickFolder(QWidget* owner, const QString& caption, const QString& folder) {
  // QFileDialog returns an empty string when the user cancels.
  return QFileDialog::getExistingDirectory(owner, caption, folder);
}

// Returns the dialog's own result code, such as QDialog::Accepted.
int QtUiService::ExecDialog(QDialog& dialog) { return dialog.exec(); }

void QtUiService::Beep() { QApplication::beep(); }

}  // namespace platform
