// The comment of the open ZIP archive: its address and text through the comment dialog.
#include "explorer/explorer_window.h"
#include "operations/activity_gate.h"
#include "operations/archive_comment.h"
#include "operations/comment_dialog.h"
#include "operations/ellipsis_panel.h"
#include "operations/unzipper.h"
#include "operations/zipper.h"

void TExplorer2::Addacomment1Click()
{
    const std::string archive = unzipper_->ArchiveName;
    if (Filename_->GetCaption().isEmpty() || archive.empty() || !unzipper_->IsZip() || operations::ActivityGate::RefuseCommand())
        return;
    EditArchiveComment(Form4(), archive);
}
