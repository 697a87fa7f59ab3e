#pragma once
#include <QString>
#include <QStringList>
#include <optional>

class QDialog;
class QWidget;

namespace platform {

// Everything that stops and asks the user goes through the one UI service: message boxes, the
// password prompt, file and folder pickers and our own modal forms. The Qt implementation shows
// them; tests install the scripted one (scripted_ui_service.h), which records every call and
// answers from a script, so no test ever waits for a human.

enum class MsgIcon { None, Error, Warning, Information, Question };

// Buttons of a message box, combined with "|".
enum MsgButton : unsigned {
  mbOK = 1,
  mbCancel = 2,
  mbYes = 4,
  mbNo = 8,
  mbAbort = 16,
  mbRetry = 32,
  mbIgnore = 64,
};
using MsgButtons = unsigned;
inline constexpr MsgButtons mbOKCancel = mbOK | mbCancel;
inline constexpr MsgButtons mbYesNo = mbYes | mbNo;
inline constexpr MsgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
inline constexpr MsgButtons mbAbortRetryIgnore = mbAbort | mbRetry | mbIgnore;
inline constexpr MsgButtons mbRetryCancel = mbRetry | mbCancel;

// What a message box or a modal form answers (the numbers of the Windows dialog results).
enum ModalResult : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
};

// A file picker. filter uses the Windows form "Archives|*.Zip;*.Lzh|All files|*.*"; patterns
// match without regard to case.
struct FileDialogOptions {
  QString caption;
  QString folder;       // the folder it opens in
  QString fileName;     // proposed name
  QString filter;
  QString defaultExt;   // without the dot, added to a typed name that has none
  bool mustExist = false;        // open pickers: only existing files
  bool overwritePrompt = false;  // save pickers: ask before replacing a file
};

class UiService {
 public:
  virtual ~UiService() = default;

  // A message box; answers one of the ModalResult values of the buttons shown (mrCancel, or
  // mrNo without Cancel, when the box is closed otherwise). defaultButton is a MsgButton or 0.
  virtual int MessageBox(QWidget* owner, const QString& caption, const QString& text, MsgIcon icon,
                         MsgButtons buttons, MsgButton defaultButton = MsgButton(0)) = 0;
  // Masked password entry of at most maxLength characters; nullopt when cancelled.
  virtual std::optional<QString> AskPassword(QWidget* owner, const QString& caption, const QString& prompt,
                                             int maxLength) = 0;
  // One line of text, pre-filled with initial; nullopt when cancelled.
  virtual std::optional<QString> AskText(QWidget* owner, const QString& caption, const QString& prompt,
                                         const QString& initial) = 0;
  // Pickers answer the chosen path(s), or empty when cancelled.
  virtual QString OpenFile(QWidget* owner, const FileDialogOptions& options) = 0;
  virtual QStringList OpenFiles(QWidget* owner, const FileDialogOptions& options) = 0;
  virtual QString SaveFile(QWidget* owner, const FileDialogOptions& options) = 0;
  virtual QString PickFolder(QWidget* owner, const QString& caption, const QString& folder) = 0;
  // Shows one of our own forms modally and answers its result (a ModalResult or QDialog code).
  virtual int ExecDialog(QDialog& dialog) = 0;
  virtual void Beep() = 0;
};

// The service in use: the one installed, else the default. The default is the Qt implementation
// when the platform's window part is linked (it registers itself at start-up); a program
// without it gets a windowless service that writes messages to stderr and answers No, Cancel
// or OK, and cancels every prompt and picker.
UiService& Ui();
// Registers the default service (the platform's window part does).
void SetDefaultUi(UiService& (*service)());

// Installs a service for the lifetime of this object, then restores the previous one.
class ScopedUiService {
 public:
  explicit ScopedUiService(UiService& service);
  ~ScopedUiService();
  ScopedUiService(const ScopedUiService&) = delete;
  ScopedUiService& operator=(const ScopedUiService&) = delete;

 private:
  UiService* previous_;
};

// "Archives|*.Zip;*.Lzh|All files|*.*" as Qt name filters; each pattern also in lower and upper
// case, because Qt's pickers match case-sensitively on Linux.
QStringList QtNameFilters(const QString& windowsFilter);

}  // namespace platform
