/*
 * Resolves a path to an entry on disk whose file-name part matches without regard to case. The
 * exact spelling of the first path is tried with a single lstat; otherwise the folder is read once
 * for every candidate name. ASCII names are compared byte by byte with only A–Z folded. Other
 * names are decoded through PathFromBytes and compared case-insensitively as text. FindFileNoCase
 * and FileExistsNoCase both reduce to FindFirstFileNoCase.
 */
#include "platform/core/name_lookup.h"
#include "platform/core/raw_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string_view>
#include <vector>

namespace platform {

namespace {

bool EntryThere(const QString& path)
{
    // lstat does not follow links, so a link that points at nothing still counts as there.
    struct stat st;
    return ::lstat(PathBytes(path).constData(), &st) == 0;
}

bool AsciiOnly(std::string_view s)
{
    for (const unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

bool SameAsciiNoCase(std::string_view a, std::string_view b)
{
    // Folds only A–Z; bytes of 0x80 and above compare exactly, which is why the caller uses this
    // only when both names are ASCII.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] - 'A' + 'a') : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? char(b[i] - 'A' + 'a') : b[i];
        if (x != y)
            return false;
    }
    return true;
}

}  // namespace

QString FindFileNoCase(const QString& path) { return FindFirstFileNoCase({path}); }

QString FindFirstFileNoCase(const QStringList& paths)
{
    // The first spelling is looked up alone; the folder is listed only when it is missing, and
    // then once for all of them, without a stat per name (folders of 100,000 files).
    if (paths.isEmpty())
        return {};
    if (EntryThere(paths.front()))
        return paths.front();
    const QFileInfo first(paths.front());
    struct Wanted {
        QString name;
        std::string bytes;
        bool ascii;
        bool exact = false;  // the folder holds this very spelling
        QString best;        // the first in sorted order of the names that match
    };
    std::vector<Wanted> wanted;
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).fileName();
        const std::string bytes = PathStdString(name);
        wanted.push_back({name, bytes, AsciiOnly(bytes), false, {}});
    }
    // Only the folder of the first path is listed; every other name is sought there. If it cannot
    // be opened, nothing matches and the answer is empty.
    if (DIR* dir = ::opendir(PathBytes(first.path()).constData())) {
        while (const dirent* d = ::readdir(dir)) {
            const std::string_view entry(d->d_name);
            if (entry == "." || entry == "..")
                continue;
            const bool ascii = AsciiOnly(entry);
            QString decoded;
            for (Wanted& w : wanted) {
                // A path ending in "/" has an empty file name and never matches.
                if (w.name.isEmpty())
                    continue;
                bool same;
                if (ascii && w.ascii) {
                    same = SameAsciiNoCase(entry, w.bytes);
                } else {
                    if (decoded.isNull())
                        decoded = PathFromBytes(d->d_name);
                    same = decoded.compare(w.name, Qt::CaseInsensitive) == 0;
                }
                if (!same)
                    continue;
                // With several entries matching one name, the exact one is still remembered.
                if (entry == w.bytes)
                    w.exact = true;
                const QString found = decoded.isNull() ? PathFromBytes(d->d_name) : decoded;
                // The smallest under QString::compare is kept, so with "README" and "Readme" both
                // present, "README" wins ('E' sorts before 'e').
                if (w.best.isNull() || found.compare(w.best) < 0)
                    w.best = found;
            }
        }
        ::closedir(dir);
    }
    // Names are answered in the given order: for "x/a.txt" then "x/b.txt", with "A.TXT" and
    // "b.txt" on disk, "x/A.TXT" comes back, because the first name wins even in another case.
    for (size_t i = 0; i < wanted.size(); ++i) {
        const QString& path = paths[qsizetype(i)];
        if (wanted[i].exact)
            return path;
        if (!wanted[i].best.isNull())
            return path.contains('/') ? QFileInfo(path).dir().filePath(wanted[i].best) : wanted[i].best;
    }
    return {};
}

bool FileExistsNoCase(const QString& path) { return !FindFileNoCase(path).isEmpty(); }

}  // namespace platform
