/*
 * Extends QFileSystemModel with extra rows for names whose bytes are not valid UTF-8, which
 * QFileSystemModel does not list itself. Read lists a folder with opendir by its raw bytes and
 * keeps one Entry per such name in onDisk_. Show then puts the entries that pass the model's
 * filters into shown_, appending them as rows after Qt's own rows under that folder's index. An
 * index belongs to us when its internal pointer is in ours_, and every overridden method checks
 * this with EntryOf before deciding whether to answer itself or defer to Qt. Changes trigger a new
 * read in three ways: Qt loading a folder, a change to the root path, and the file system watcher
 * after a 100 ms pause.
 */
#include "platform/desktop/raw_name_model.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileIconProvider>
#include <QLocale>
#include <QMimeData>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

#include "engine/core/stored_name.h"
#include "platform/core/folder_alias.h"
#include "platform/core/raw_path.h"
#include "platform/desktop/file_system_model.h"

namespace platform {

namespace {

// Follows QFileSystemModel's column order: name, size, type, date modified.
enum Column { kName, kSize, kType, kModified };

// Finds the type by file name extension only, using the shown text, and never opens the file. For
// example, "a.xyz" with no known MIME type gives "xyz File", and a name without a dot gives
// "File".
QString TypeText(bool dir, const QString& shown)
{
    if (dir)
        return QStringLiteral("Folder");
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(shown, QMimeDatabase::MatchExtension);
    // As the folder models' own types: "File" (or the extension's) where no MIME database knows it.
    if (mime.isValid() && !mime.isDefault() && !mime.comment().isEmpty())
        return mime.comment();
    const QString suffix = QFileInfo(shown).suffix();
    return suffix.isEmpty() ? QString("File") : suffix + " File";
}

}  // namespace

RawNameModel::RawNameModel(QObject* parent) : QFileSystemModel(parent)
{
    // Qt has read a folder: read its names once more, as bytes.
    // Both once Qt's own handling of the change is over.
    connect(this, &QFileSystemModel::directoryLoaded, this, [this](const QString& folder) { RereadRawNames(folder); },
            Qt::QueuedConnection);
    // Filters and sorting change which of them show.
    connect(this, &QAbstractItemModel::layoutChanged, this, [this] { ShowAll(); }, Qt::QueuedConnection);
    // A folder list that moves on lets go of the folders it showed before (the folder tree's
    // root holds all it shows); the new folder is read at once, as Qt may not read it again.
    connect(this, &QFileSystemModel::rootPathChanged, this, [this](const QString& root) {
        // The trailing slash keeps sibling folders out. With root "/home/a", the prefix is
        // "/home/a/", so "/home/ab" is no longer watched.
        const QString under = root.endsWith('/') ? root : root + '/';
        for (const QString& folder : watcher_.directories())
            if (folder != root && !folder.startsWith(under))
                watcher_.removePath(folder);
        // Only a folder read before is read again here; a folder not yet read waits for
        // directoryLoaded.
        if (onDisk_.contains(root))
            RereadRawNames(root);
    });
    // Each change restarts this single-shot timer, so a burst of changes within 100 ms leads to
    // one read per folder.
    rereading_.setSingleShot(true);
    rereading_.setInterval(100);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this](const QString& folder) {
        // A set, so a folder that changes many times before the timer fires is read once.
        changed_.insert(folder);
        rereading_.start();
    });
    connect(&rereading_, &QTimer::timeout, this, [this] {
        // A run that writes pauses the watching; its end reads the folder again.
        if (testOption(DontWatchForChanges)) {
            // Pending folders are dropped, not kept, because the end of the writing run reads them
            // anyway.
            changed_.clear();
            return;
        }
        // Takes the set and leaves it empty, so changes reported during the reads are gathered for
        // the next run.
        const QSet<QString> folders = std::exchange(changed_, {});
        for (const QString& folder : folders)
            RereadRawNames(folder);
    });
}

// Qt's own indexes carry Qt's node pointers, so checking the pointer against ours_ tells the two
// kinds apart without dereferencing it.
const RawNameModel::Entry* RawNameModel::EntryOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this || !ours_.contains(index.internalPointer()))
        return nullptr;
    return static_cast<const Entry*>(index.internalPointer());
}

bool RawNameModel::IsRawRow(const QModelIndex& index) const { return EntryOf(index) != nullptr; }

// Our rows give the path built from the name's bytes; Qt's rows give Qt's file path.
QString RawNameModel::RowPath(const QModelIndex& index) const
{
    if (const Entry* entry = EntryOf(index))
        return entry->path;
    return filePath(index);
}

bool RawNameModel::RowIsDir(const QModelIndex& index) const
{
    if (const Entry* entry = EntryOf(index))
        return entry->dir;
    return isDir(index);
}

// Names the folder whose extra rows hang under parent. The result is "" for the invalid top index,
// for columns other than the name column and for our own rows, so shown_ has no rows for any of
// them.
QString RawNameModel::FolderOf(const QModelIndex& parent) const
{
    if (!parent.isValid() || parent.column() > 0 || EntryOf(parent))
        return {};
    return filePath(parent);
}

void RawNameModel::RereadRawNames(const QString& folder)
{
    Read(folder);
    Show(folder);
}

void RawNameModel::Read(const QString& folder)
{
    QList<Entry*> found;
    // opendir takes the folder's bytes, so a folder whose own path is not UTF-8 can be listed too.
    const QByteArray bytes = PathBytes(folder);
    if (DIR* dir = ::opendir(bytes.constData())) {
        // Entries already known for this folder are reused by name. A second read keeps the same
        // Entry pointers, so indexes made earlier stay valid.
        QHash<QByteArray, Entry*> known;
        for (Entry* e : onDisk_.value(folder))
            known.insert(e->name, e);
        while (const dirent* d = ::readdir(dir)) {
            const std::string_view name(d->d_name);
            // Names that are valid UTF-8 are skipped, because Qt already lists them.
            if (name == "." || name == ".." || engine::ValidUtf8(name))
                continue;
            struct stat st {};
            // stat follows symbolic links; for a dangling link, the link itself is stat'ed
            // instead. A name that fails both is left out.
            if (::fstatat(::dirfd(dir), d->d_name, &st, 0) != 0 && ::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            const QByteArray raw(name.data(), qsizetype(name.size()));
            Entry* entry = known.value(raw);
            if (!entry) {
                // New entries are registered in ours_ so EntryOf accepts their indexes.
                entry = &entries_.emplace_back();
                ours_.insert(entry);
                entry->name = raw;
                entry->folder = folder;
                // Avoids a double slash: the folder bytes "/" give "/name", and "/home/a" gives
                // "/home/a/name".
                entry->path = PathFromBytes((bytes.endsWith('/') ? bytes : bytes + '/') + raw);
                entry->shown = QString::fromStdString(engine::StoredNameText(name, engine::NameCodePage::Latin1));
                // A leading dot marks the name as hidden. front() is safe here, since "." and ".."
                // were skipped and a directory entry's name is never empty.
                entry->hidden = name.front() == '.';
            }
            // Type, size and time are refreshed on every read, also for reused entries. The time
            // is kept in whole seconds.
            entry->dir = S_ISDIR(st.st_mode);
            entry->size = st.st_size;
            entry->modified = QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec);
            found << entry;
        }
        ::closedir(dir);
    }
    // Folders first, then by name, as Qt's rows come.
    std::sort(found.begin(), found.end(), [](const Entry* a, const Entry* b) {
        // When only one of the two is a folder, the folder sorts first.
        if (a->dir != b->dir)
            return a->dir;
        return a->shown.compare(b->shown, Qt::CaseInsensitive) < 0;
    });
    // A folder that cannot be opened stores an empty list, so Show then removes its rows.
    onDisk_.insert(folder, found);
    // Only folders whose path holds no raw bytes are watched, and each is added once.
    if (!HoldsRawBytes(folder) && !watcher_.directories().contains(folder))
        watcher_.addPath(folder);
}

// Mirrors the QDir filter flags. Hidden names need Hidden; folders need Dirs or AllDirs, and
// AllDirs lets them past the name filters; files need Files. When nameFilterDisables is set, a row
// failing the name filters still shows here, and flags() leaves it disabled.
bool RawNameModel::Passes(const Entry& entry) const
{
    const QDir::Filters f = filter();
    if (entry.hidden && !(f & QDir::Hidden))
        return false;
    if (entry.dir) {
        if (!(f & (QDir::Dirs | QDir::AllDirs)))
            return false;
        if (f & QDir::AllDirs)
            return true;
    } else if (!(f & QDir::Files)) {
        return false;
    }
    return nameFilterDisables() || MatchesFilters(entry.shown);
}

bool RawNameModel::MatchesFilters(const QString& name) const
{
    const QStringList filters = nameFilters();
    if (filters.isEmpty())
        return true;
    const bool caseSensitive = filter() & QDir::CaseSensitive;
    // The compiled patterns are reused until the filter list or the case setting changes.
    if (filters != compiledFilters_ || caseSensitive != compiledCaseSensitive_ || compiled_.size() != filters.size()) {
        compiled_.clear();
        // Each wildcard must match the whole shown name. For example, "*.TXT" matches "a.txt"
        // unless QDir::CaseSensitive is set.
        for (const QString& f : filters)
            compiled_ << QRegularExpression(QRegularExpression::wildcardToRegularExpression(f),
                                            caseSensitive ? QRegularExpression::NoPatternOption
                                                          : QRegularExpression::CaseInsensitiveOption);
        compiledFilters_ = filters;
        compiledCaseSensitive_ = caseSensitive;
    }
    for (const QRegularExpression& re : compiled_)
        if (re.match(name).hasMatch())
            return true;
    return false;
}

// Clears the mark on the rows shown before, then marks the new ones; parent() relies on this mark.
// A folder without rows leaves shown_, so shown_ holds only folders that have rows.
void RawNameModel::SetShown(const QString& folder, const QList<Entry*>& rows)
{
    for (Entry* e : shown_.value(folder))
        e->shownRow = false;
    if (rows.isEmpty()) {
        shown_.remove(folder);
        return;
    }
    for (Entry* e : rows)
        e->shownRow = true;
    shown_.insert(folder, rows);
}

// Replaces a folder's whole block of extra rows instead of working out the difference. The block
// sits right after Qt's rows: with 5 Qt rows, 2 old rows and 3 new ones, rows 5 and 6 are removed
// and rows 5 to 7 inserted.
void RawNameModel::Show(const QString& folder)
{
    QList<Entry*> rows;
    for (Entry* entry : onDisk_.value(folder))
        if (Passes(*entry))
            rows << entry;
    const QList<Entry*> old = shown_.value(folder);
    // An unchanged set of rows sends no signals to the views.
    if (rows == old)
        return;
    const QModelIndex parent = QFileSystemModel::index(folder);
    // A folder Qt has no index for has no rows in any view yet, so the rows are only recorded.
    if (!parent.isValid()) {
        SetShown(folder, rows);
        return;
    }
    const int base = QFileSystemModel::rowCount(parent);
    if (!old.isEmpty()) {
        // SetShown runs between begin and end, so views see the row count change at the moment
        // they expect it.
        beginRemoveRows(parent, base, base + int(old.size()) - 1);
        SetShown(folder, {});
        endRemoveRows();
    }
    if (!rows.isEmpty()) {
        beginInsertRows(parent, base, base + int(rows.size()) - 1);
        SetShown(folder, rows);
        endInsertRows();
    }
}

void RawNameModel::ShowAll()
{
    for (const QString& folder : onDisk_.keys())
        Show(folder);
}

// Rows below Qt's count go to Qt. The rows after them are ours, taken from shown_ with the Entry
// as the internal pointer. Our rows have no children.
QModelIndex RawNameModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= columnCount(parent) || EntryOf(parent))
        return {};
    const int base = QFileSystemModel::rowCount(parent);
    if (row < base)
        return QFileSystemModel::index(row, column, parent);
    const QList<Entry*> rows = shown_.value(FolderOf(parent));
    if (row - base >= rows.size())
        return {};
    return createIndex(row, column, rows[row - base]);
}

QModelIndex RawNameModel::parent(const QModelIndex& child) const
{
    const Entry* entry = EntryOf(child);
    if (!entry)
        return QFileSystemModel::parent(child);
    // A row taken out of shown_ reports no parent, so a stale index to it no longer resolves.
    return entry->shownRow ? QFileSystemModel::index(entry->folder) : QModelIndex();
}

int RawNameModel::rowCount(const QModelIndex& parent) const
{
    // Only the name column of Qt's rows has children, and our rows never do.
    if (parent.column() > 0 || EntryOf(parent))
        return 0;
    return QFileSystemModel::rowCount(parent) + int(shown_.value(FolderOf(parent)).size());
}

QVariant RawNameModel::data(const QModelIndex& index, int role) const
{
    const Entry* entry = EntryOf(index);
    if (!entry)
        return QFileSystemModel::data(index, role);
    // Our rows answer only the roles below; every other role gets an empty value.
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case kName: return entry->shown;
        // Folders show no size, as in Qt's rows.
        case kSize: return entry->dir ? QString() : QLocale::system().formattedDataSize(entry->size);
        case kType: return TypeText(entry->dir, entry->shown);
        case kModified: return QLocale::system().toString(entry->modified, QLocale::ShortFormat);
        }
        return {};
    case Qt::DecorationRole:
        if (index.column() != kName)
            return {};
        // Our rows get the generic folder or file icon, not an icon per file.
        if (const QAbstractFileIconProvider* icons = iconProvider())
            return icons->icon(entry->dir ? QAbstractFileIconProvider::Folder : QAbstractFileIconProvider::File);
        return {};
    case Qt::TextAlignmentRole:
        return index.column() == kSize ? QVariant(Qt::AlignTrailing | Qt::AlignVCenter) : QVariant();
    // The path holds the name's bytes, so callers can open the real file.
    case FilePathRole: return entry->path;
    case FileNameRole: return entry->shown;
    }
    return {};
}

bool RawNameModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Renaming in place goes through Qt's path functions; these names are renamed by command.
    return !EntryOf(index) && QFileSystemModel::setData(index, value, role);
}

Qt::ItemFlags RawNameModel::flags(const QModelIndex& index) const
{
    const Entry* entry = EntryOf(index);
    if (!entry)
        return QFileSystemModel::flags(index);
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
    // Non-folders are disabled when nameFilterDisables is set and they fail the filters. Folders,
    // and every row when filters hide instead, are enabled; rows that fail in that case were never
    // shown.
    const bool matches = !(nameFilterDisables() && !entry->dir) || MatchesFilters(entry->shown);
    if (matches)
        flags |= Qt::ItemIsEnabled;
    // Renamed in place as any name (the window renames by the row's path).
    if (!isReadOnly() && index.column() == kName)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool RawNameModel::hasChildren(const QModelIndex& parent) const
{
    return !EntryOf(parent) && QFileSystemModel::hasChildren(parent);
}

bool RawNameModel::canFetchMore(const QModelIndex& parent) const
{
    return !EntryOf(parent) && QFileSystemModel::canFetchMore(parent);
}

void RawNameModel::fetchMore(const QModelIndex& parent)
{
    if (!EntryOf(parent))
        QFileSystemModel::fetchMore(parent);
}

// A selection has one index per column, so only the name column adds a URL, giving one per row.
// UrlOfPath keeps the raw bytes.
QMimeData* RawNameModel::mimeData(const QModelIndexList& indexes) const
{
    QList<QUrl> urls;
    for (const QModelIndex& index : indexes)
        if (index.column() == kName)
            urls << UrlOfPath(RowPath(index));
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

bool RawNameModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                const QModelIndex& parent)
{
    // Our rows are not folders, so nothing can be dropped onto them.
    return !EntryOf(parent) && QFileSystemModel::dropMimeData(data, action, row, column, parent);
}

void RawNameModel::sort(int column, Qt::SortOrder order)
{
    // Qt's sort maps every kept index (the selection's too) through its own rows: ours leave
    // for the sort (a selection of them with them) and come back at once after it.
    for (auto it = shown_.begin(); it != shown_.end();) {
        const QModelIndex parent = QFileSystemModel::index(it.key());
        const int base = QFileSystemModel::rowCount(parent);
        for (Entry* e : it.value())
            e->shownRow = false;
        // A folder with no Qt index, or with no rows, leaves the map without any signal.
        if (!parent.isValid() || it.value().isEmpty()) {
            it = shown_.erase(it);
            continue;
        }
        // Removed under the folder's index before Qt's sort, so the sort's index mapping never
        // sees our rows; ShowAll puts them back after it.
        beginRemoveRows(parent, base, base + int(it.value().size()) - 1);
        it = shown_.erase(it);
        endRemoveRows();
    }
    QFileSystemModel::sort(column, order);
    ShowAll();
}

// Works with any model. Our rows give their byte path; other models give their file path, or the
// path role's value.
QString RowPath(const QModelIndex& index)
{
    // A folder read under its alias (platform/core/folder_alias.h) gives its rows' real paths.
    if (const auto* raw = qobject_cast<const RawNameModel*>(index.model()))
        return RealPathOf(raw->RowPath(index));
    if (const auto* model = qobject_cast<const QFileSystemModel*>(index.model()))
        return RealPathOf(model->filePath(index));
    // Models that are not file system models are asked for their path role.
    return RealPathOf(index.data(QFileSystemModel::FilePathRole).toString());
}

bool RowIsDir(const QModelIndex& index)
{
    if (const auto* raw = qobject_cast<const RawNameModel*>(index.model()))
        return raw->RowIsDir(index);
    if (const auto* model = qobject_cast<const QFileSystemModel*>(index.model()))
        return model->isDir(index);
    // Models that are not file system models never report a folder.
    return false;
}

}  // namespace platform
