/*
 * Reads and rewrites the seven-slot target-folder history in the settings store. ReadTargetHistory
 * collects string values in slot order, each folder once. PutTargetsFirst puts the new folders
 * ahead of the stored ones and trims the list to seven. It rewrites only changed slots within one
 * batch and deletes every other value under the key.
 */
#include "operations/core/target_history.h"

#include "platform/core/settings_file.h"
#include "platform/core/settings_store.h"

namespace {

const char* const kKey = "\\.Default\\Software\\Parcelon\\Lastpath";

QString ValueName(int i) { return "P0" + QString::number(i); }

}  // namespace

QStringList ReadTargetHistory()
{
    QStringList folders;
    platform::TRegistry reg(platform::HKEY_USERS);
    if (!reg.OpenKeyReadOnly(kKey))
        return folders;
    for (int i = 0; i < kTargetHistorySize; ++i) {
        // Missing or non-string values are skipped, so the folders after a gap move up.
        if (reg.GetDataType(ValueName(i)) != platform::TRegDataType::rdString)
            continue;
        const QString folder = reg.ReadString(ValueName(i));
        if (!folder.isEmpty() && !folders.contains(folder))
            folders << folder;
    }
    return folders;
}

void PutTargetFirst(const QString& folder) { PutTargetsFirst({folder}); }

void PutTargetsFirst(const QStringList& recent)
{
    QStringList folders;
    for (const QString& folder : recent)
        if (!folder.isEmpty() && !folders.contains(folder))
            folders << folder;
    for (const QString& folder : ReadTargetHistory())
        if (!folders.contains(folder))
            folders << folder;
    // Two new folders and six other stored ones make eight; the oldest stored one is dropped.
    while (folders.size() > kTargetHistorySize)
        folders.removeLast();
    platform::settings::Batch batch;  // one save for the whole list
    platform::TRegistry reg(platform::HKEY_USERS);
    if (!reg.OpenKey(kKey, true))
        return;
    // A value that already holds its folder is left alone: an unchanged list saves nothing.
    for (int i = 0; i < kTargetHistorySize; ++i) {
        const QString name = ValueName(i);
        // QStringList::value gives an empty string past the end, so unused slots are written as
        // "".
        const QString value = folders.value(i);
        if (reg.GetDataType(name) != platform::TRegDataType::rdString || reg.ReadString(name) != value)
            reg.WriteString(name, value);
    }
    for (const QString& name : reg.GetValueNames()) {
        bool kept = false;
        for (int i = 0; i < kTargetHistorySize; ++i)
            kept = kept || name == ValueName(i);
        if (!kept)
            reg.DeleteValue(name);
    }
}
