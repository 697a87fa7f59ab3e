#include "operations/forms/folder_model_refresh.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileSystemModel>

void RereadFolderModel(QFileSystemModel& model, const QString& touched)
{
    const QString root = model.rootPath();
    if (root.isEmpty())
        return;
    // Leaving a root marks it unread, so coming back reads it; passing through the touched
    // folder leaves that one unread too.
    const QString through = QDir::cleanPath(touched) == QDir::cleanPath(root) ? QString() : touched;
    model.setRootPath(through);
    model.setRootPath(root);
}

FolderWatchPause::FolderWatchPause(const QString& target) : target_(QDir::cleanPath(target))
{
    if (target_.isEmpty() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* view = qobject_cast<QAbstractItemView*>(widget);
        auto* model = view ? qobject_cast<QFileSystemModel*>(view->model()) : nullptr;
        if (!model || paused_.contains(model) || model->testOption(QFileSystemModel::DontWatchForChanges))
            continue;
        // A model watches only the folders it has read; one that never read the target gets
        // nothing from this run.
        const QModelIndex at = model->index(target_);
        if (!at.isValid() || model->canFetchMore(at))
            continue;
        model->setOption(QFileSystemModel::DontWatchForChanges, true);
        paused_.append(model);
    }
}

FolderWatchPause::~FolderWatchPause()
{
    for (const QPointer<QFileSystemModel>& model : paused_) {
        if (!model)
            continue;
        model->setOption(QFileSystemModel::DontWatchForChanges, false);
        RereadFolderModel(*model, target_);
    }
}
