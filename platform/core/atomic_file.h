#pragma once
#include <QByteArray>
#include <QString>

namespace platform {

// Replaces path with data through a temporary file in the same folder and a rename, so readers
// see the old or the new contents, never a part. An existing file keeps its permissions; a new
// one gets newMode. No fsync: these are small files written often (INI files, lists).
bool WriteFileAtomically(const QString& path, const QByteArray& data, unsigned newMode = 0600);

}  // namespace platform
