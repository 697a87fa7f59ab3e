#pragma once

class QFileSystemModel;
class QModelIndex;
class QObject;
class QString;

namespace platform {

// A file-system model for the folder views. Its file types are never empty: where no MIME
// database is installed, Qt's model takes a newly read file whose type is empty for one it
// already shows, and the file may never appear in the view.
QFileSystemModel* NewFileSystemModel(QObject* parent);

// A model of folders only (the folder trees), which never asks the MIME database about files.
QFileSystemModel* NewFolderTreeModel(QObject* parent);

// A row's path and kind in these models. Their rows of names that are not UTF-8 are unknown to
// Qt's filePath and isDir; their paths hold the real bytes (platform/core/raw_path.h).
QString RowPath(const QModelIndex& index);
bool RowIsDir(const QModelIndex& index);

}  // namespace platform
