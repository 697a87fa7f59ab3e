#include "operations/forms/archive_comment.h"

#include "operations/core/archive_writable.h"
#include "operations/forms/comment_dialog.h"
#include "operations/core/zip_result.h"
#include "operations/core/zipper.h"
#include "platform/core/ui_service.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>

ArchiveCommentParts SplitArchiveComment(const std::string& comment)
{
    if (!comment.empty() && comment.front() == '{') {
        const auto close = comment.find('}');
        if (close != std::string::npos)
            return {comment.substr(1, close - 1), comment.substr(close + 1)};
    }
    return {std::string(), comment};
}

std::string CutOnCharacter(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    // Step back over continuation bytes to the start of the character cut in two.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

std::string ComposeArchiveComment(const std::string& url, const std::vector<std::string>& lines,
                                  const std::string& lineBreak)
{
    std::string comment;
    if (!url.empty())
        comment = "{" + url + "}";
    for (std::size_t i = 0; i < lines.size(); ++i)
        comment += (i == 0 ? "" : lineBreak) + lines[i];
    return CutOnCharacter(comment, kArchiveCommentLimit);
}

namespace {

// The line break a stored text uses: CR LF as zip writes it, unless the text has bare LFs only.
std::string LineBreakOf(const std::string& text)
{
    return text.find('\n') != std::string::npos && text.find("\r\n") == std::string::npos ? "\n" : "\r\n";
}

}  // namespace

bool EditArchiveComment(TForm4& form, const std::string& archive)
{
    const QString caption = form.windowTitle();
    form.setWindowTitle(TForm4::kCaption + " " + QFileInfo(QString::fromStdString(archive)).fileName());
    Zipper->SetFormat("Zip");
    Zipper->ResetJob();
    Zipper->SetArchive(archive);
    form.ShowText(QString());
    form.Url->setText(QString());
    std::string stored;
    if (const int read = Zipper->GetComment(stored); read != 0) {
        // The comment could not be read: say so, and neither show nor write anything.
        form.setWindowTitle(caption);
        const auto text = ZipResultText(read, archive);
        platform::Ui().MessageBox(nullptr, "Parcelon",
                                  QString::fromStdString(text ? *text : archive + "\nError #" + std::to_string(read)),
                                  platform::MsgIcon::Error, platform::mbOK);
        return false;
    }
    std::string lineBreak = "\r\n";
    if (!stored.empty()) {
        // The whole text with its line breaks: what the user does not edit is written back as it was.
        const ArchiveCommentParts parts = SplitArchiveComment(stored);
        lineBreak = LineBreakOf(parts.Text);
        form.Url->setText(QString::fromStdString(parts.Url));
        form.ShowText(QString::fromStdString(parts.Text).replace("\r\n", "\n"));
    }
    // What the dialog shows now is what the archive holds: only a change is written back.
    const QString shownUrl = form.Url->text();
    const QString shownText = form.SRichEdit1->toPlainText();
    const int result = platform::Ui().ExecDialog(form);
    form.setWindowTitle(caption);
    if (result == platform::mrCancel)
        return false;
    if (form.Url->text() == shownUrl && form.SRichEdit1->toPlainText() == shownText)
        return false;
    if (!CheckArchiveWritable(nullptr, archive))
        return false;
    std::vector<std::string> lines;
    for (const QString& line : form.Lines())
        lines.push_back(line.toStdString());  // not a path
    Zipper->SetComment(ComposeArchiveComment(form.Url->text().toStdString(), lines, lineBreak));  // not a path
    return Zipper->JobResult == 0;
}
