#pragma once
// A folder tree moved to a folder keeps that folder in view while the rows of the folders above
// it come in and push it down, until the user scrolls the tree (which clears *follow).
#include <QAbstractItemModel>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

inline void KeepCurrentFolderInView(QObject* owner, QTreeView* tree, QAbstractItemModel* model, bool* follow)
{
    auto* keepInView = new QTimer(owner);
    keepInView->setSingleShot(true);
    keepInView->setInterval(0);
    QObject::connect(keepInView, &QTimer::timeout, owner, [tree, follow] {
        if (*follow && tree->model() && tree->currentIndex().isValid())
            tree->scrollTo(tree->currentIndex());
    });
    for (auto change : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        QObject::connect(model, change, keepInView, [keepInView, follow] {
            if (*follow)
                keepInView->start();
        });
    QObject::connect(model, &QAbstractItemModel::layoutChanged, keepInView, [keepInView, follow] {
        if (*follow)
            keepInView->start();
    });
    QObject::connect(tree->verticalScrollBar(), &QAbstractSlider::actionTriggered, owner,
                     [follow] { *follow = false; });
}
