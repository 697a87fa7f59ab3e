/*
 * Holds an archive's entries as a flat vector of TArchiveRow behind a Qt table model. Listings
 * hand rows over through SetRows, AddRow or AppendRows, each wrapped in the matching reset or
 * insert notifications. data renders each column as text, gives raw numbers and dates under
 * kValueRole, and caches icons per extension. Sorting reorders the vector in place between
 * layout-change signals, and a drag carries only a source marker.
 */
#include "operations/core/archive_contents_model.h"

#include <QMimeData>

#include "operations/core/xb_compat.h"

#include "operations/core/run_windows.h"

#include <algorithm>

namespace {
// There is one header per Column value below kColumns, in enum order; headerData indexes it by
// section.
const char* const kHeaders[] = {"Name", "Size", "Modified", "Ratio", "Packed", "Path", "Comments"};

// Rows the engine lists show "mm-dd-yy hh:mm"; the zip library's rows the short date format
// and the long time.
QString ShownDate(const TArchiveRow& row)
{
    const QDateTime& when = row.Modified;
    if (!when.isValid())
        return {};
    // A library row shows DateToStr's date followed by " hh:mm:ss"; an engine row shows something
    // like "03-07-98 14:05".
    if (row.LibraryRow)
        return QString::fromStdString(DateToStr(when.date())) + when.time().toString(" hh:mm:ss");
    return when.toString("MM-dd-yy hh:mm");
}

// Compares two rows by one column's value; ties keep the name order so sorting is stable to read.
bool Less(const TArchiveRow& a, const TArchiveRow& b, int column)
{
    switch (column) {
    case TArchiveContentsModel::colSize: return a.Size < b.Size;
    case TArchiveContentsModel::colModified: return a.Modified < b.Modified;
    case TArchiveContentsModel::colRatio: return a.Ratio < b.Ratio;
    case TArchiveContentsModel::colPacked: return a.Packed < b.Packed;
    // Path and name compare case-insensitively through QString, while Comment compares as raw
    // std::string bytes.
    case TArchiveContentsModel::colPath: return QString::fromStdString(a.Path).compare(QString::fromStdString(b.Path), Qt::CaseInsensitive) < 0;
    case TArchiveContentsModel::colComments: return a.Comment < b.Comment;
    // colName and any unknown column sort by name.
    default: return QString::fromStdString(a.Name).compare(QString::fromStdString(b.Name), Qt::CaseInsensitive) < 0;
    }
}
}  // namespace

TArchiveContentsModel::TArchiveContentsModel(QObject* parent) : QAbstractTableModel(parent) {}

QVariant TArchiveContentsModel::IconFor(const TArchiveRow& row) const
{
    // The icon of the name's type, asked by name alone (the entry is no file here); one look-up
    // per extension, so a large archive costs no more than a small one.
    const QString name = QString::fromStdString(row.Name);
    const int dot = name.lastIndexOf('.');
    // dot > 0 excludes a leading dot, so ".profile" and names with no dot share the empty
    // extension and one cached icon.
    const QString extension = dot > 0 ? name.mid(dot + 1).toLower() : QString();
    auto found = icons_.constFind(extension);
    if (found != icons_.constEnd())
        return *found;
    // The cache is mutable because data() is const, so EntryIcon is asked once per distinct
    // extension.
    const QVariant icon = RunWindows().EntryIcon(name);
    icons_.insert(extension, icon);
    return icon;
}

int TArchiveContentsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TArchiveContentsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant TArchiveContentsModel::data(const QModelIndex& index, int role) const
{
    // A row past the end returns an empty value instead of reaching Row's at(), which would throw.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TArchiveRow& row = Row(index.row());
    if (role == Qt::TextAlignmentRole) {
        // colSize to colPacked are contiguous in Column, so Size, Modified, Ratio and Packed align
        // right; headerData uses the same range.
        const bool right = index.column() >= colSize && index.column() <= colPacked;
        return QVariant::fromValue(Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (role == Qt::DecorationRole && index.column() == colName)
        return IconFor(row);
    // Only the four numeric and date columns answer with raw values here. Name, Path and Comments
    // fall through to the text switch, so their value role is the shown string.
    if (role == kValueRole) {
        switch (index.column()) {
        case colSize: return QVariant::fromValue<qlonglong>(row.Size);
        case colModified: return row.Modified;
        case colRatio: return row.Ratio;
        case colPacked: return QVariant::fromValue<qlonglong>(row.Packed);
        default: break;
        }
    }
    if (role != Qt::DisplayRole && role != kValueRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case colName: return QString::fromStdString(row.Name);
    case colSize: return QString::number(row.Size);
    case colModified: return ShownDate(row);
    // A Ratio of 42 shows "42%".
    case colRatio: return QString::number(row.Ratio) + "%";
    case colPacked: return QString::number(row.Packed);
    case colPath: return QString::fromStdString(row.Path);
    case colComments: return QString::fromStdString(row.Comment);
    default: return {};
    }
}

QVariant TArchiveContentsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns)
        return {};
    if (role == Qt::DisplayRole)
        return QString(kHeaders[section]);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter
                                   | (section >= colSize && section <= colPacked ? Qt::AlignRight : Qt::AlignLeft));
    return {};
}

void TArchiveContentsModel::sort(int column, Qt::SortOrder order)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // stable_sort keeps equal rows in their previous order, so sorting by Size after Name leaves
    // equal sizes in name order.
    std::stable_sort(rows_.begin(), rows_.end(), [&](const TArchiveRow& a, const TArchiveRow& b) {
        // Descending swaps the arguments instead of negating the result, which keeps a strict weak
        // ordering and keeps equal rows stable.
        return order == Qt::AscendingOrder ? Less(a, b, column) : Less(b, a, column);
    });
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TArchiveContentsModel::SetRows(std::vector<TArchiveRow> rows)
{
    beginResetModel();
    // A reset, not row inserts, so views drop their selections and rebuild from the new vector.
    rows_ = std::move(rows);
    endResetModel();
}

void TArchiveContentsModel::AddRow(TArchiveRow row)
{
    const int at = rowCount();
    beginInsertRows({}, at, at);
    rows_.push_back(std::move(row));
    endInsertRows();
}

void TArchiveContentsModel::AppendRows(std::vector<TArchiveRow> rows)
{
    if (rows.empty())
        return;
    const int at = rowCount();
    // The range is inclusive: 100 rows appended to 250 are announced as rows 250 to 349 in one
    // insertion.
    beginInsertRows({}, at, at + static_cast<int>(rows.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
}

void TArchiveContentsModel::Clear() { SetRows({}); }

Qt::ItemFlags TArchiveContentsModel::flags(const QModelIndex& index) const
{
    // Only real items can be dragged; the root index keeps the base flags.
    return QAbstractTableModel::flags(index) | (index.isValid() ? Qt::ItemIsDragEnabled : Qt::NoItemFlags);
}

QStringList TArchiveContentsModel::mimeTypes() const { return {kDragSourceType}; }

QMimeData* TArchiveContentsModel::mimeData(const QModelIndexList& indexes) const
{
    // An empty selection gives no drag data at all.
    if (indexes.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    // The payload is the fixed source-class name, by which the receiving lists identify where a
    // drag came from.
    data->setData(kDragSourceType, "TExtListView");
    return data;
}
