/*
 * Builds the places a folder combo box drops down: the chain from "/" to the folder, then home and
 * each drive root not already listed. FillFolderCombo fills the box with them and selects the
 * folder's entry.
 */
#include "explorer/window/folder_combo.h"

#include <QComboBox>
#include <QDir>
#include <QSignalBlocker>

#include "platform/core/drive_map.h"

QStringList FolderComboPlaces(const QString& folder, const QString& mountTable)
{
    QStringList places;
    const QString clean = QDir::cleanPath(folder);
    // A relative folder gives no chain, only home and the drives.
    if (clean.startsWith('/')) {
        places << "/";
        QString path;
        // "/a/b" gives "/", "/a", "/a/b".
        for (const QString& part : clean.split('/', Qt::SkipEmptyParts)) {
            path += "/" + part;
            places << path;
        }
    }
    QStringList others{QDir::homePath()};
    const platform::DriveMap drives(mountTable);
    for (const platform::DriveMap::Drive& drive : drives.Drives())
        others << drive.root;
    for (const QString& place : others)
        if (!places.contains(place))
            places << place;
    return places;
}

void FillFolderCombo(QComboBox& combo, const QString& folder)
{
    // Blocks the box's change signals while it is cleared and refilled.
    const QSignalBlocker quiet(combo);
    combo.clear();
    combo.addItems(FolderComboPlaces(folder));
    const int shown = combo.findText(QDir::cleanPath(folder));
    if (shown >= 0)
        combo.setCurrentIndex(shown);
    // Shows the folder as given, not cleaned.
    combo.setEditText(folder);
}
