#include "explorer/window/column_fit.h"

#include <QHeaderView>
#include <QTreeView>

void FitColumnsToContents(QTreeView& view, double maxShare)
{
    QHeaderView* header = view.header();
    if (!view.model())
        return;
    const int most = qMax(120, static_cast<int>(view.viewport()->width() * maxShare));
    const int columns = view.model()->columnCount(view.rootIndex());
    // The last column stretches over what is left; it is fitted too, so it never starts narrow.
    for (int c = 0; c < columns; ++c) {
        if (view.isColumnHidden(c))
            continue;
        // The view measures the rows it lays out (a bounded number), so this stays quick on a
        // 100,000-row archive.
        const int wanted = qMax(static_cast<QAbstractItemView&>(view).sizeHintForColumn(c), header->sectionSizeHint(c)) + 8;
        view.setColumnWidth(c, qMin(wanted, most));
    }
}
