/*
 * Edits a ZIP archive's comment. It switches the job controller to Zip on the archive, reads the
 * stored comment and shows it split in the comment dialog. The recomposed comment is written back
 * only after an OK that changed something.
 */
#include "operations/comment_command.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "operations/archive_comment.h"
#include "operations/comment_dialog.h"
#include "operations/zip_result.h"
#include "operations/zipper.h"
#include "platform/ui_service.h"

bool EditArchiveComment(QWidget* owner, TZipper& zipper, const std::string& archive)
{
    (void)owner;
    if (archive.empty())
        return false;
    TForm4& dialog = Form4();
    dialog.setWindowTitle(TForm4::kCaption + " " + QFileInfo(QString::fromStdString(archive)).fileName());
    // A comment belongs to the ZIP itself, whatever the default format.
    zipper.LoadDefaultFormat();
    // ResetJob and SetFormat come after LoadDefaultFormat, so the job runs as Zip whatever default
    // was loaded.
    zipper.ResetJob();
    zipper.SetFormat("Zip");
    zipper.SetArchive(archive);
    dialog.SRichEdit1->clear();
    dialog.Url->clear();
    std::string stored;
    const int read = zipper.GetComment(stored);
    // A nonzero read result is shown to the user, and the command ends without writing.
    if (read != 0) {
        ShowZipResult(read, archive);
        return false;
    }
    const ArchiveCommentParts parts = SplitArchiveComment(stored);
    const QString url = QString::fromStdString(parts.Url);
    const QString text = QString::fromStdString(parts.Text);
    dialog.Url->setText(url);
    dialog.SRichEdit1->setPlainText(text);
    if (platform::Ui().ExecDialog(dialog) == platform::mrCancel)
        return false;
    // Both fields are compared with the values loaded into the dialog, so an OK that changed
    // nothing writes nothing.
    if (dialog.Url->text() == url && dialog.SRichEdit1->toPlainText() == text)
        return false;
    std::vector<std::string> lines;
    for (const QString& line : dialog.Lines())
        lines.push_back(line.toStdString());
    zipper.SetComment(ComposeArchiveComment(dialog.Url->text().toStdString(), lines));
    return zipper.JobResult == 0;
}
