/*
 * Ui() chooses, in order, the service installed by the innermost ScopedUiService, then the
 * registered default maker's service, then a function-local windowless service. Each
 * ScopedUiService saves the pointer it replaces and puts it back, so scopes nest and must end in
 * reverse order. QtNameFilters converts "description|patterns" filters into Qt's form.
 */
#include "platform/core/ui_service.h"

#include <cstdio>

namespace platform {

namespace {

UiService*& Current() {
  static UiService* current = nullptr;
  return current;
}

using UiMaker = UiService& (*)();

UiMaker& DefaultMaker() {
  static UiMaker maker = nullptr;
  return maker;
}

// Answers without any window: the message goes to stderr, and each prompt, picker or form is
// cancelled.
class WindowlessUiService : public UiService {
 public:
  int MessageBox(QWidget*, const QString& caption, const QString& text, MsgIcon, MsgButtons buttons,
                 MsgButton) override {
    std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
    // Cancel wins over No, which wins over OK: mbYesNoCancel gives mrCancel and mbYesNo gives
    // mrNo.
    if (buttons & mbCancel) return mrCancel;
    if (buttons & mbNo) return mrNo;
    return mrOk;
  }
  std::optional<QString> AskPassword(QWidget*, const QString&, const QString&, int) override { return std::nullopt; }
  std::optional<QString> AskText(QWidget*, const QString&, const QString&, const QString&) override {
    return std::nullopt;
  }
  QString OpenFile(QWidget*, const FileDialogOptions&) override { return {}; }
  QStringList OpenFiles(QWidget*, const FileDialogOptions&) override { return {}; }
  QString SaveFile(QWidget*, const FileDialogOptions&) override { return {}; }
  QString PickFolder(QWidget*, const QString&, const QString&) override { return {}; }
  int ExecDialog(QDialog&) override { return mrCancel; }
  void Beep() override {}
};

}  // namespace

UiService& Ui() {
  if (UiService* s = Current()) return *s;
  if (DefaultMaker()) return DefaultMaker()();
  static WindowlessUiService windowless;
  return windowless;
}

void SetDefaultUi(UiService& (*service)()) { DefaultMaker() = service; }

ScopedUiService::ScopedUiService(UiService& service) : previous_(Current()) { Current() = &service; }

ScopedUiService::~ScopedUiService() { Current() = previous_; }

QStringList QtNameFilters(const QString& windowsFilter) {
  QStringList out;
  const QStringList parts = windowsFilter.split('|');
  // Parts are read in description/pattern pairs, and an odd trailing part is ignored; for example,
  // "Archives|*.Zip;*.Lzh" becomes "Archives (*.Zip *.zip *.ZIP *.Lzh *.lzh *.LZH)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
      const QString t = p.trimmed();
      // "*.*" becomes "*", which also matches names without a dot.
      if (t == "*.*") {
        patterns << "*";
        continue;
      }
      for (const QString& v : {t, t.toLower(), t.toUpper()})
        if (!patterns.contains(v)) patterns << v;
    }
    out << QString("%1 (%2)").arg(parts[i], patterns.join(' '));
  }
  return out;
}

}  // namespace platform
