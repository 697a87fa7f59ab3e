/*
 * Keeps a most-recent-first list of target folders as string values numbered by slot under one
 * registry key. ReadTargetHistory reads the slots back in order, and PutTargetFirst rewrites every
 * slot with one folder moved to the front.
 */
#include "operations/target_history.h"

#include "platform/settings_store.h"

namespace {

const char* const kKey = "\\.Default\\Software\\Parcelon\\Lastpath";

QString ValueName(int i) { return "P0" + QString::number(i); }

}  // namespace

QStringList ReadTargetHistory()
{
    // Slots that are not strings, empty or repeated are skipped, so gaps close up; a missing key
    // gives an empty list.
    QStringList folders;
    platform::TRegistry reg(platform::HKEY_USERS);
    if (!reg.OpenKeyReadOnly(kKey))
        return folders;
    for (int i = 0; i < kTargetHistorySize; ++i) {
        if (reg.GetDataType(ValueName(i)) != platform::TRegDataType::rdString)
            continue;
        const QString folder = reg.ReadString(ValueName(i));
        if (!folder.isEmpty() && !folders.contains(folder))
            folders << folder;
    }
    return folders;
}

void PutTargetFirst(const QString& folder)
{
    // For example, [A, B, C] with folder B becomes [B, A, C]. An empty folder keeps the order but
    // still trims the list and rewrites it.
    QStringList folders = ReadTargetHistory();
    if (!folder.isEmpty()) {
        folders.removeAll(folder);
        folders.prepend(folder);
    }
    while (folders.size() > kTargetHistorySize)
        folders.removeLast();
    platform::TRegistry reg(platform::HKEY_USERS);
    if (!reg.OpenKey(kKey, true))
        return;
    // Slots past the list's end get empty strings from value(i), which blanks stale entries; the
    // loop below then deletes every value not named by a slot.
    for (int i = 0; i < kTargetHistorySize; ++i)
        reg.WriteString(ValueName(i), folders.value(i));
    for (const QString& name : reg.GetValueNames()) {
        bool kept = false;
        for (int i = 0; i < kTargetHistorySize; ++i)
            kept = kept || name == ValueName(i);
        if (!kept)
            reg.DeleteValue(name);
    }
}
