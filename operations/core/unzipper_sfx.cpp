// TUnzipper's self-extractor conversion: the open self-extracting archive becomes a plain one.
#include <filesystem>

#include "engine/messages.h"
#include "operations/core/archive_names.h"
#include "operations/core/unzipper.h"
#include "platform/core/ui_service.h"

void TUnzipperSfxPrompts::Warning(const std::string& text)
{
    platform::Ui().MessageBox(nullptr, "Parcelon", QString::fromStdString(text), platform::MsgIcon::Warning, platform::mbOK);
}

void TUnzipperSfxPrompts::Information(const std::string& text)
{
    platform::Ui().MessageBox(nullptr, "Parcelon", QString::fromStdString(text), platform::MsgIcon::Information, platform::mbOK);
}

bool TUnzipperSfxPrompts::AskYesNo(const std::string& question)
{
    return platform::Ui().MessageBox(nullptr, "Parcelon", QString::fromStdString(question), platform::MsgIcon::Question,
                                     platform::mbYesNo)
           == platform::mrYes;
}

void TUnzipper::ConvertSfx()
{
    // The converter warns itself about a type it does not convert and then leaves no output name.
    UnSFX1.SetArchiveFile(ArcLister1.GetArchiveFile());
    std::string out = UnSFX1.GetOutFilename();
    if (out.empty())
        return;
    // The derived name is looked up as the system would, without regard to case: "docs.ZIP"
    // is the existing "docs.zip", which is asked about and then replaced under its own name.
    const std::string existing = FindDerivedName(out);
    if (!existing.empty()) {
        if (platform::Ui().MessageBox(nullptr, "Parcelon", "This file already exists, overwrite it ?",
                                      platform::MsgIcon::Error, platform::mbOKCancel)
            != platform::mrOk)
            return;
        out = existing;
        UnSFX1.SetOutFilename(out);
    }
    // The user has just answered for the existing file.
    UnSFX1.OnFileExists = [](engine::TAwkMain*, const std::string&, bool& accept) { accept = true; };
    const engine::SfxStatus status = UnSFX1.ConvertToArchive();
    UnSFX1.OnFileExists = nullptr;
    // "created" only for a file this run wrote: an older file of that name is no success.
    if (status == engine::SfxStatus::Converted) {
        platform::Ui().MessageBox(nullptr, "Parcelon", QString::fromStdString(out) + " created", platform::MsgIcon::Information,
                                  platform::mbOK);
    } else if (const int code = engine::SfxStatusMessage(status)) {
        platform::Ui().MessageBox(nullptr, "Parcelon", QString::fromStdString(out) + "\n" + QString::fromStdString(engine::MessageText(code)),
                                  platform::MsgIcon::Error, platform::mbOK);
    }
}
