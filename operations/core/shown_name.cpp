#include "operations/core/shown_name.h"

#include <QString>

#include <algorithm>

namespace {

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Proper case over letters of every alphabet: a word starts with a capital and goes on in small
// letters; a letter after an apostrophe continues its word ("O'neil"), as the ASCII Proper does.
QString ProperText(QString s)
{
    bool wordStart = true;
    for (QChar& c : s) {
        if (c.isLetterOrNumber()) {
            c = wordStart ? c.toUpper() : c.toLower();
            wordStart = false;
        } else {
            wordStart = c != QLatin1Char('\'');
        }
    }
    return s;
}

}  // namespace

bool WhollyCapitals(std::string_view text)
{
    const QString s = FromUtf8(text);
    return std::none_of(s.begin(), s.end(), [](QChar c) { return c.isLower(); });
}

std::string ShownFileName(std::string_view name)
{
    if (!WhollyCapitals(name))
        return std::string(name);
    QString shown = ProperText(FromUtf8(name));
    // The extension is what follows the last "." of the file-name part.
    const qsizetype dot = shown.lastIndexOf(QLatin1Char('.'));
    qsizetype part = -1;
    for (QChar separator : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':')})
        part = std::max(part, shown.lastIndexOf(separator));
    if (dot > part + 1)
        shown = shown.left(dot + 1) + shown.mid(dot + 1).toLower();
    return shown.toStdString();  // not a path
}

std::string ShownPath(std::string_view path)
{
    return WhollyCapitals(path) ? ProperText(FromUtf8(path)).toStdString() : std::string(path);  // not a path
}
