// Self-extracting archives: Make Self Exe joins the stub program of the archive's kind with the
// archive; back to native format turns a self-extracting archive into a plain one.
#include "explorer/window/explorer_window.h"
#include "platform/core/raw_path.h"

#include "operations/core/archive_names.h"
#include "operations/core/join_files.h"
#include "operations/core/unzipper.h"
#include "operations/core/xb_compat.h"
#include "platform/core/ui_service.h"

#include <QAction>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QTreeView>

void TExplorer2::WireSfxCommands()
{
    for (const char* name : {"Makesfx", "MakeSelfExe1"}) {
        connect(findChild<QAction*>(name), &QAction::triggered, this, [this] { MakesfxClick(); });
        wired_.insert(name);
    }
    connect(findChild<QAction*>("Unsfx"), &QAction::triggered, this, [this] { UnsfxClick(); });
    wired_.insert("Unsfx");
}

namespace {
// Where the self-extracting stubs lie when not in the program's folder.
struct TSfxStubs {
    QString folder;
};
}  // namespace

void TExplorer2::SetSfxStubFolder(const QString& folder) { commandStates_.Of<TSfxStubs>().folder = folder; }

void TExplorer2::MakesfxClick()
{
    TUnzipper& u = *unzipper_;
    const std::string stubName = u.SfxStub();
    if (u.ArchiveName.empty() || stubName.empty())
        return;
    // The archive's folder and base name (cut at its last dot) followed by "exe".
    const std::string output = BaseNameWithDot(u.ArchiveName) + "exe";
    const QString stubFolder = commandStates_.Of<TSfxStubs>().folder;
    const std::string folder = stubFolder.isEmpty() ? ProgramFolder() : platform::PathStdString(stubFolder) + "/";
    std::string stub = FindDerivedName(folder + stubName);
    if (stub.empty())
        stub = folder + stubName;  // reported as missing by the join
    bool made = false;
    try {
        // The join refuses an output that is the archive or the stub and never leaves a part.
        made = JoinFiles(stub, output, u.ArchiveName);
    } catch (const std::exception&) {
        made = false;
    }
    if (!made) {
        platform::Ui().MessageBox(nullptr, "Parcelon", "Exe file can not be created", platform::MsgIcon::Error,
                                  platform::mbOK);
        return;
    }
    WMRefreshFiles();
    platform::Ui().MessageBox(nullptr, "Parcelon", "File " + platform::PathFromStdString(output) + " has been created",
                              platform::MsgIcon::Information, platform::mbOK);
}

void TExplorer2::UnsfxClick()
{
    unzipper_->ConvertSfx();
    WMRefreshFiles();
}

