#pragma once
// The command line's packing: files and folders that are no archive go into a new temporary
// archive in the default format, which the explorer then lists.
#include <QString>
#include <QStringList>

// Packs `paths` (folders with everything below them) into a new "Temporary Zip File.ZIP" or
// "Temporary Lha File.LZH" in `folder`, by the settings' default format, with the settings'
// compression, stored-path and hidden-file choices and the default exclude list. Answers the
// archive's name, or "" when nothing was written (the reason has been shown).
QString PackIntoTemporaryArchive(const QStringList& paths, const QString& folder);
