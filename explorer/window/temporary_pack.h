#pragma once
// The command line's packing: files and folders that are no archive go into a new temporary
// archive in the default format, which the explorer then lists.
#include <QString>
#include <QStringList>

// Packs `paths` (folders with everything below them) into a new "Temporary Zip File.ZIP",
// "Temporary Lha File.LZH" or "Temporary Bh File.BH" in `folder`, by the settings' default
// format, through the job controller (the settings' compression, stored-path and hidden-file
// choices and the default exclude list). Answers the archive's name, or "" when nothing was
// written (the reason has been shown).
QString PackIntoTemporaryArchive(const QStringList& paths, const QString& folder);
