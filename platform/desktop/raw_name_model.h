#pragma once
// Qt's folder model with the names it leaves out: a name that is not UTF-8 (what old archives
// leave on disk) is never read by Qt, so a folder holding only such files looked empty. This
// model reads each folder Qt has read once more as bytes and shows those names after Qt's rows,
// in the folder they are in, as Latin-1; their paths hold the real bytes (platform/core/raw_path.h).
// Qt's own path functions (filePath, isDir, fileInfo) know only Qt's rows: callers turn a row
// into a path through platform::RowPath.
#include <QFileSystemModel>
#include <QFileSystemWatcher>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <deque>

namespace platform {

class RawNameModel : public QFileSystemModel {
    Q_OBJECT
public:
    explicit RawNameModel(QObject* parent = nullptr);

    bool IsRawRow(const QModelIndex& index) const;
    // The row's path (held bytes for the rows of names that are not UTF-8), and whether it is a folder.
    QString RowPath(const QModelIndex& index) const;
    bool RowIsDir(const QModelIndex& index) const;
    // Reads the names of a folder that is shown again (after a command changed it).
    void RereadRawNames(const QString& folder);
    // The folders watched for names that come and go.
    QStringList WatchedFolders() const { return watcher_.directories(); }

    using QFileSystemModel::index;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    struct Entry {
        QByteArray name;
        QString path;  // held bytes
        QString shown;
        bool dir = false;
        bool hidden = false;
        bool shownRow = false;  // one of the rows shown after Qt's in `folder`
        QString folder;
        qint64 size = 0;
        QDateTime modified;
    };
    const Entry* EntryOf(const QModelIndex& index) const;
    void Read(const QString& folder);
    void Show(const QString& folder);
    void ShowAll();
    bool Passes(const Entry& entry) const;
    // Whether a name passes the name filters (compiled once per change of the filters).
    bool MatchesFilters(const QString& name) const;
    // The rows of `folder` that follow Qt's become `rows`.
    void SetShown(const QString& folder, const QList<Entry*>& rows);
    QString FolderOf(const QModelIndex& parent) const;

    std::deque<Entry> entries_;          // never shrinks: indexes point into it
    QSet<const void*> ours_;
    QHash<QString, QList<Entry*>> onDisk_;  // folder -> its names that are not UTF-8
    QHash<QString, QList<Entry*>> shown_;   // folder -> the rows shown after Qt's
    QFileSystemWatcher watcher_;
    QSet<QString> changed_;
    QTimer rereading_;
    mutable QStringList compiledFilters_;
    mutable bool compiledCaseSensitive_ = false;
    mutable QList<QRegularExpression> compiled_;
};

}  // namespace platform
