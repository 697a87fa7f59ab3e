#pragma once
// The rows of an archive's contents list: name, size, date, ratio, packed size, path and
// comment. A table model, so 100,000 rows appear at once and every column sorts by value.
#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>
#include <QVariant>

#include <cstdint>
#include <string>
#include <vector>

struct TArchiveRow {
    std::string Name;     // file name as shown
    std::int64_t Size = 0;
    QDateTime Modified;
    int Ratio = 0;        // percent
    std::int64_t Packed = 0;
    std::string Path;     // the stored folder
    std::string Comment;
    std::string StoredName;  // the entry's stored name, folders separated by "/" (not shown)
    bool LibraryRow = false;  // listed by the zip library: its date shows in the short date format
};

class TArchiveContentsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { colName, colSize, colModified, colRatio, colPacked, colPath, colComments, kColumns };
    // The row's value behind the shown text, for sorting and for tests.
    static constexpr int kValueRole = Qt::UserRole + 1;

    explicit TArchiveContentsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;
    // Rows can be dragged to the window's other lists: the drag names its source class
    // ("TExtListView") under kDragSourceType and carries no files (the rows are inside an archive).
    static constexpr const char* kDragSourceType = "application/x-parcelon-source";
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    // Replaces every row in one step; listing fills a vector and hands it over.
    void SetRows(std::vector<TArchiveRow> rows);
    void AddRow(TArchiveRow row);
    // Appends many rows with one insertion (a listing hands its rows over in batches).
    void AppendRows(std::vector<TArchiveRow> rows);
    void Clear();
    const std::vector<TArchiveRow>& Rows() const { return rows_; }
    const TArchiveRow& Row(int index) const { return rows_.at(static_cast<std::size_t>(index)); }

private:
    QVariant IconFor(const TArchiveRow& row) const;

    std::vector<TArchiveRow> rows_;
    mutable QHash<QString, QVariant> icons_;  // by lower-cased extension
};
