#pragma once
// TAssignDriveform, "Assign Drive": after a disk has changed its letter, the stored places that
// lay on the former drive are moved to the new one: the favourites' shortcut targets, their
// definition files' File values, the Upload, Download, Extract and Folder paths, the extract
// dialog's history and the recent archives. A letter stands for its mount root (drive map).
#include <QDialog>

#include "explorer/forms/drive_list.h"

class QLineEdit;
class QPushButton;

class TAssignDriveform : public QDialog {
    Q_OBJECT
public:
    // mountTable: where the drive map reads the mounts (tests give their own).
    explicit TAssignDriveform(QWidget* parent = nullptr, const QString& mountTable = "/proc/self/mounts");

    QLineEdit* former;
    QLineEdit* New;
    QPushButton* OK;
    QPushButton* Cancel;
    TDriveList Drive;
    QString FavoritesFolder;  // the host's, else the work folder's

    void OKClick();
    // The new letter's check when its field is left; false (and the focus back) when refused.
    bool NewChange();
    void Assignit();

    // A stored path moved from the old root to the new one; any other path as it is.
    static QString Rewrite(const QString& path, const QString& oldLetter, const QString& oldRoot,
                           const QString& newLetter, const QString& newRoot);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString mountTable_;
};
