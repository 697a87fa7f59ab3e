/*
 * Decides whether an archive can be written and replaced, and tells the user when it cannot. An
 * existing archive must be writable, and its folder writable and searchable, since the new file is
 * made and renamed there.
 */
#include "operations/core/archive_writable.h"

#include "engine/messages.h"
#include "platform/core/ui_service.h"

#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

bool ArchiveWritable(const std::string& archive)
{
    if (archive.empty())
        return false;
    const fs::path path = fs::absolute(fs::path(archive));
    std::error_code ec;
    // A missing archive passes this step; its folder alone then decides.
    if (fs::exists(path, ec) && ::access(path.c_str(), W_OK) != 0)
        return false;
    const fs::path folder = path.parent_path();
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool CheckArchiveWritable(QWidget* owner, const std::string& archive)
{
    if (ArchiveWritable(archive))
        return true;
    platform::Ui().MessageBox(owner, "Parcelon",
                              QString::fromStdString(archive) + "\n" +
                                  QString::fromStdString(engine::MessageText(engine::msg::ReadOnly)),
                              platform::MsgIcon::Error, platform::mbOK);
    return false;
}
