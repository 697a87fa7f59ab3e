#pragma once

class QFileSystemModel;
class QObject;

namespace platform {

// A file-system model for the folder views. Its file types are never empty: where no MIME
// database is installed, Qt's model takes a newly read file whose type is empty for one it
// already shows, and the file may never appear in the view.
QFileSystemModel* NewFileSystemModel(QObject* parent);

// A model of folders only (the folder trees), which never asks the MIME database about files.
QFileSystemModel* NewFolderTreeModel(QObject* parent);

}  // namespace platform
