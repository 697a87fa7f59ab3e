#pragma once
// The drop-down of a folder box: the way from the root down to the folder shown, the home
// folder and the mounted drives, as a shell combo box lists its places.
#include <QString>
#include <QStringList>

class QComboBox;

// The places in the order they are listed: "/" and each folder down to `folder`, then the home
// folder and every drive root not already among them.
QStringList FolderComboPlaces(const QString& folder, const QString& mountTable = "/proc/self/mounts");

// Fills the box with those places and shows `folder` in it, without reporting a change.
void FillFolderCombo(QComboBox& combo, const QString& folder);
