#pragma once
// Qt's folder models (QFileSystemModel) watch the folders they have read and read a whole folder
// again on every change there: a run writing thousands of files into a shown folder would make
// each of them re-read it on the window's thread. These helpers keep that work to one reading.
#include <QList>
#include <QPointer>
#include <QString>

class QFileSystemModel;

// Reads `model`'s root folder again, and marks `touched` (a folder at or below it, or the root
// itself) to be read again when next shown: new files appear and removed ones go. Setting the
// same root again would read nothing.
void RereadFolderModel(QFileSystemModel& model, const QString& touched);

// For its lifetime, every folder model of the application's views that has read `target` stops
// watching; at the end each of them watches again and reads its folders once.
class FolderWatchPause {
public:
    explicit FolderWatchPause(const QString& target);
    ~FolderWatchPause();
    FolderWatchPause(const FolderWatchPause&) = delete;
    FolderWatchPause& operator=(const FolderWatchPause&) = delete;

private:
    QString target_;
    QList<QPointer<QFileSystemModel>> paused_;
};
