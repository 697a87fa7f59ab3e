/*
 * Converts between a path's bytes on disk and a QString in which each byte outside valid UTF-8
 * becomes a lone low surrogate. PathFromBytes keeps valid UTF-8 sequences as characters and maps
 * each other byte. PathBytes undoes this. The stat checks, the Latin-1 display form and file URLs
 * all take their bytes from PathBytes, so they reach the real name.
 */
#include "platform/core/raw_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QUrl>

#include <algorithm>

#include "engine/core/stored_name.h"

namespace platform {

namespace {

// Byte b maps to 0xDC00 + b; bytes below 0x80 always form a one-byte sequence, so only 0x80–0xFF
// are held.
constexpr char16_t kFirstHeld = 0xDC80, kLastHeld = 0xDCFF;

// A held byte is a low surrogate that does not end a pair.
bool IsHeldByte(QStringView path, qsizetype i)
{
    const char16_t c = path[i].unicode();
    // A low surrogate right after a high one is half of a real character, not a held byte.
    return c >= kFirstHeld && c <= kLastHeld && (i == 0 || !path[i - 1].isHighSurrogate());
}

// Length of the UTF-8 sequence at `at`, or 0 when the bytes there are not one.
qsizetype Utf8SequenceAt(QByteArrayView bytes, qsizetype at)
{
    const auto lead = static_cast<unsigned char>(bytes[at]);
    // The lead byte sets the length, e.g. 0xC3 gives 2, 0xE2 gives 3, 0xF0 gives 4. A continuation
    // byte such as 0xA9 gives 0, as does a sequence that runs past the end.
    const qsizetype n = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || at + n > bytes.size())
        return 0;
    return engine::ValidUtf8(std::string_view(bytes.data() + at, size_t(n))) ? n : 0;
}

}  // namespace

QString PathFromBytes(QByteArrayView bytes)
{
    // When the whole buffer is valid UTF-8, it is decoded in one step.
    if (engine::ValidUtf8(std::string_view(bytes.data(), size_t(bytes.size()))))
        return QString::fromUtf8(bytes);
    QString path;
    path.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const qsizetype n = Utf8SequenceAt(bytes, i);
        if (n == 0) {
            // For Latin-1 "caf\xE9", 0xE9 claims 3 bytes but only 1 remains, so it becomes U+DCE9
            // after "caf".
            path += QChar(char16_t(0xDC00 + static_cast<unsigned char>(bytes[i])));
            ++i;
        } else {
            path += QString::fromUtf8(bytes.sliced(i, n));
            i += n;
        }
    }
    return path;
}

bool HoldsRawBytes(QStringView path)
{
    for (qsizetype i = 0; i < path.size(); ++i)
        if (IsHeldByte(path, i))
            return true;
    return false;
}

QByteArray PathBytes(QStringView path)
{
    if (!HoldsRawBytes(path))
        return QFile::encodeName(path.toString());
    QByteArray bytes;
    qsizetype from = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (!IsHeldByte(path, i))
            continue;
        // The text between held bytes is encoded as UTF-8; each held byte gives its byte back
        // (0xDCE9 − 0xDC00 = 0xE9).
        bytes += path.sliced(from, i - from).toUtf8();
        bytes += char(path[i].unicode() - 0xDC00);
        from = i + 1;
    }
    bytes += path.sliced(from).toUtf8();
    return bytes;
}

std::string PathStdString(QStringView path) { return PathBytes(path).toStdString(); }

QString PathFromStdString(std::string_view bytes) { return PathFromBytes(QByteArrayView(bytes.data(), qsizetype(bytes.size()))); }

bool PathIsFolder(QStringView path)
{
    struct stat st {};
    // stat follows links, so a link to a folder counts as a folder.
    return !path.isEmpty() && ::stat(PathBytes(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathIsFile(QStringView path)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(PathBytes(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool PathExists(QStringView path)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(PathBytes(path).constData(), &st) == 0;
}

bool PathIsEnterableFolder(QStringView path)
{
    // On a folder, X_OK is the search permission needed to enter it.
    return PathIsFolder(path) && ::access(PathBytes(path).constData(), X_OK) == 0;
}

QString ShownPathText(const QString& path)
{
    if (!HoldsRawBytes(path))
        return path;
    QStringList names;
    // Splitting the bytes on '/' is sound: 0x2F never occurs inside a UTF-8 sequence or as a held
    // byte.
    for (const QByteArray& name : PathBytes(path).split('/'))
        names << QString::fromStdString(engine::StoredNameText(name.toStdString(), engine::NameCodePage::Latin1));
    return names.join('/');
}

QString PathFromShownText(const QString& text)
{
    // Only Latin-1 letters can stand for held bytes.
    if (!text.startsWith('/') || std::none_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x80 && c.unicode() <= 0xFF; }))
        return text;
    QString path;
    const QStringList names = text.split('/');
    // Starts at 1 because names[0] is the empty text before the leading '/'.
    for (qsizetype i = 1; i < names.size(); ++i) {
        const QString& name = names[i];
        const QString typed = path + '/' + name;
        QString found;
        // The folder is read only when the name is missing as typed and its already-resolved
        // parent is a folder.
        if (!name.isEmpty() && !PathExists(typed) && PathIsFolder(path.isEmpty() ? QStringLiteral("/") : path)) {
            if (DIR* dir = ::opendir(PathBytes(path.isEmpty() ? QStringLiteral("/") : path).constData())) {
                while (const dirent* d = ::readdir(dir)) {
                    const std::string_view raw(d->d_name);
                    // Only entries that are not valid UTF-8 are candidates; the first in readdir
                    // order whose Latin-1 reading equals the typed name wins.
                    if (!engine::ValidUtf8(raw)
                        && QString::fromStdString(engine::StoredNameText(std::string(raw), engine::NameCodePage::Latin1)) == name) {
                        found = path + '/' + PathFromBytes(QByteArrayView(raw.data(), qsizetype(raw.size())));
                        break;
                    }
                }
                ::closedir(dir);
            }
        }
        // An unmatched name stays as typed; later names under it then fail the folder check and
        // stay as typed too.
        path = found.isEmpty() ? typed : found;
    }
    return path;
}

QUrl UrlOfPath(const QString& path)
{
    if (!HoldsRawBytes(path))
        return QUrl::fromLocalFile(path);
    return QUrl::fromEncoded("file://" + PathBytes(path).toPercentEncoding("/"), QUrl::StrictMode);
}

QString PathOfUrl(const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
    if (!url.host().isEmpty())
        return url.toLocalFile();
    // The fully encoded path is decoded to raw bytes, so %E9 comes back as the held byte U+DCE9.
    return PathFromBytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

}  // namespace platform
