/*
 * Shortens a caption to fit a pixel width: a path loses its leading folders one by one to ".../"
 * and then its drive, and any other text is cut and given "...". TEllipsisPanel is a sunken frame
 * holding a label. Changing the caption, the path mode, the size or the font re-runs
 * UpdateCaption, which measures with the frame's font. When auto hint is on, the tooltip follows
 * the caption in full, and it shows only while showHint_ is set.
 */
#include "operations/forms/ellipsis_panel.h"

#include "platform/core/raw_path.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

namespace {
const QString kDots = QStringLiteral("...");
const QString kDotsFolder = QStringLiteral(".../");
}  // namespace

QString DropFirstFolder(const QString& folderPart)
{
    QString part = folderPart;
    // Example: "/a/b/c/" gives "/.../b/c/", then "/.../c/", then "/.../"; "a/b/" gives ".../b/",
    // then ".../", then "".
    if (part.isEmpty() || part == QLatin1String("/"))
        return {};
    const bool rooted = part.startsWith('/');
    if (rooted)
        part.remove(0, 1);
    if (part.startsWith(kDotsFolder))
        part.remove(0, kDotsFolder.size());
    const int slash = part.indexOf('/');
    part = slash < 0 ? QString() : kDotsFolder + part.mid(slash + 1);
    return rooted ? QStringLiteral("/") + part : part;
}

QString ShortenPath(const QString& path, int available, const std::function<int(const QString&)>& width)
{
    const int cut = path.lastIndexOf('/') + 1;
    QString folder = path.left(cut);
    const QString name = path.mid(cut);
    QString drive;
    if (folder.size() >= 2 && folder[1] == ':') {
        drive = folder.left(2);
        folder.remove(0, 2);
    }
    QString shown = drive + folder + name;
    // Example: "C:/a/b/f.txt" is tried as "C:/.../b/f.txt", "C:/.../f.txt", ".../f.txt" and
    // finally "f.txt"; the file name itself is never cut.
    while (width(shown) > available && (!folder.isEmpty() || !drive.isEmpty())) {
        // "/.../" would shrink to "/" under DropFirstFolder, so the drive goes with it at once and
        // ".../" is kept as the marker.
        if (folder == QLatin1String("/.../")) {
            drive.clear();
            folder = kDotsFolder;
        } else if (!folder.isEmpty()) {
            folder = DropFirstFolder(folder);
        } else {
            drive.clear();
        }
        shown = drive + folder + name;
    }
    return shown;
}

QString ShortenText(bool isPath, const QString& text, int available, const std::function<int(const QString&)>& width,
                    int averageChar)
{
    if (isPath)
        return ShortenPath(text, available, width);
    if (text.isEmpty() || width(text) <= available)
        return text;
    // Without a usable average width nothing is shown; a width of three characters or less shows a
    // single ".".
    if (averageChar <= 0)
        return {};
    if (available <= 3 * averageChar)
        return QStringLiteral(".");
    // Starts near the fitting length, e.g. 100 px at 7 px per character gives 13, then steps down
    // until "..." fits or up while one more character still fits.
    int n = qMin<int>(available / averageChar - 1, text.size());
    if (width(text.left(n) + kDots) > available) {
        while (n > 0 && width(text.left(n) + kDots) >= available)
            --n;
    } else {
        while (n + 1 < text.size() && width(text.left(n + 1) + kDots) <= available)
            ++n;
    }
    return text.left(n) + kDots;
}

TEllipsisPanel::TEllipsisPanel(QWidget* parent) : QFrame(parent), label_(new QLabel(this))
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 1, 3, 1);
    layout->addWidget(label_);
    label_->setTextFormat(Qt::PlainText);
    // Ignored width keeps a long caption from widening the panel; the text is cut to the panel
    // instead.
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void TEllipsisPanel::SetCaption(const QString& text)
{
    // An unchanged caption returns at once, without touching the hint or the label.
    if (text == caption_)
        return;
    caption_ = text;
    if (autoHint_)
        SetHint(isPath_ ? platform::ShownPathText(text) : text);
    UpdateCaption();
}

void TEllipsisPanel::SetAutoHint(bool on)
{
    if (on == autoHint_)
        return;
    autoHint_ = on;
    // Turning auto hint off keeps the last hint.
    if (on) {
        SetShowHint(true);
        SetHint(isPath_ ? platform::ShownPathText(caption_) : caption_);
    }
}

void TEllipsisPanel::SetIsPath(bool on)
{
    if (on == isPath_)
        return;
    isPath_ = on;
    UpdateCaption();
}

void TEllipsisPanel::SetShowHint(bool on)
{
    showHint_ = on;
    setToolTip(showHint_ ? hint_ : QString());
}

void TEllipsisPanel::SetHint(const QString& hint)
{
    hint_ = hint;
    setToolTip(showHint_ ? hint_ : QString());
}

QString TEllipsisPanel::ShownCaption() const { return label_->text(); }

void TEllipsisPanel::UpdateCaption()
{
    const QFontMetrics metrics(font());
    // Twice the frame width plus the layout's 3-pixel left and right margins.
    const int margins = 2 * frameWidth() + 6;
    label_->setFont(font());
    label_->setText(ShortenText(
        isPath_, isPath_ ? platform::ShownPathText(caption_) : caption_, width() - margins, [&](const QString& s) { return metrics.horizontalAdvance(s); },
        metrics.averageCharWidth()));
}

QSize TEllipsisPanel::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Prefers about 30 average characters of width, and accepts down to 4.
    return {metrics.averageCharWidth() * 30, metrics.height() + 2 * frameWidth() + 4};
}

QSize TEllipsisPanel::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.averageCharWidth() * 4, metrics.height() + 2 * frameWidth() + 2};
}

void TEllipsisPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    UpdateCaption();
}

void TEllipsisPanel::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        UpdateCaption();
        update();
    }
}
