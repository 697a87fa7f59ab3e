#pragma once
// The delegate of the folder views whose names are edited in place (F2, a slow second click):
// the edited name goes to the window's rename, never straight to the file-system model, which
// would rename on its own terms and answer with its own message box.
#include <QStyledItemDelegate>

#include <functional>

class TNameEditDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The item and the name typed; unset, the model takes the name as it would.
    std::function<void(const QModelIndex&, const QString&)> OnNameEdited;

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};
