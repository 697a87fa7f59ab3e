// The comment of the open ZIP archive: its address and text through the comment dialog.
#include "explorer/window/explorer_window.h"
#include "operations/core/activity_gate.h"
#include "operations/forms/archive_comment.h"
#include "operations/forms/comment_dialog.h"
#include "operations/forms/ellipsis_panel.h"
#include "operations/core/unzipper.h"
#include "operations/core/zipper.h"

void TExplorer2::Addacomment1Click()
{
    const std::string archive = unzipper_->ArchiveName;
    if (Filename_->GetCaption().isEmpty() || archive.empty() || !unzipper_->IsZip() || operations::ActivityGate::RefuseCommand())
        return;
    EditArchiveComment(Form4(), archive);
}
