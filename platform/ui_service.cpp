/*
 * Ui returns the UiService the innermost ScopedUiService installed, else a built-in QtUiService;
 * each scope restores the previous pointer when it ends, so scopes nest. QtNameFilters turns a
 * "name|patterns" filter string into Qt's "name (patterns)" entries.
 */
#include "platform/ui_service.h"

#include "platform/qt_ui_service.h"

namespace platform {

namespace {

UiService*& Current() {
  static UiService* current = nullptr;
  return current;
}

}  // namespace

UiService& Ui() {
  static QtUiService qtService;
  UiService* s = Current();
  return s ? *s : qtService;
}

ScopedUiService::ScopedUiService(UiService& service) : previous_(Current()) { Current() = &service; }

ScopedUiService::~ScopedUiService() { Current() = previous_; }

QStringList QtNameFilters(const QString& windowsFilter) {
  QStringList out;
  const QStringList parts = windowsFilter.split('|');
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
      const QString t = p.trimmed();
      if (t == "*.*") {
        patterns << "*";
        continue;
      }
      // A pattern is kept as given and in lower and upper case, so *.Txt gives "*.Txt *.txt
      // *.TXT"; duplicates are skipped.
      for (const QString& v : {t, t.toLower(), t.toUpper()})
        if (!patterns.contains(v)) patterns << v;
    }
    out << QString("%1 (%2)").arg(parts[i], patterns.join(' '));
  }
  return out;
}

}  // namespace platform
