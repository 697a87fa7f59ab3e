/*
 * Builds a read-only properties dialog for one or more paths: each row is a caption and a
 * selectable label, also kept in parallel lists so Value can look a row up by caption. One path
 * gives name, folder, type, size, modification time and permissions; several give the count, the
 * first path's folder and the summed size. Folder sizes are computed by walking their contents
 * while the dialog is built, so a large tree delays its opening.
 */
#include "explorer/forms/item_properties_form.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QVBoxLayout>

namespace {

// Bytes of a file, or of everything below a folder (links are not followed).
qint64 SizeOf(const QFileInfo& info)
{
    // A link counts as 0 bytes whether it points to a file or a folder; a plain file gives its own
    // size.
    if (info.isSymLink() || !info.isDir())
        return info.isSymLink() ? 0 : info.size();
    qint64 total = 0;
    // Only files are summed, hidden and system ones included, through all subfolders without
    // following links: files of 100 and 200 bytes plus a link to a large file give 300.
    QDirIterator it(info.filePath(), QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

QString Permissions(const QFileInfo& info)
{
    const QFileDevice::Permissions p = info.permissions();
    QString text;
    // Owner, group and other each give three characters, so mode 0644 reads rw-r--r--.
    for (auto [r, w, x] : {std::tuple{QFileDevice::ReadOwner, QFileDevice::WriteOwner, QFileDevice::ExeOwner},
                           {QFileDevice::ReadGroup, QFileDevice::WriteGroup, QFileDevice::ExeGroup},
                           {QFileDevice::ReadOther, QFileDevice::WriteOther, QFileDevice::ExeOther}})
        text += QString(p & r ? "r" : "-") + (p & w ? "w" : "-") + (p & x ? "x" : "-");
    return text;
}

}  // namespace

TItemPropertiesForm::TItemPropertiesForm(const QStringList& paths, QWidget* parent) : QDialog(parent)
{
    setObjectName("ItemProperties");
    setWindowTitle("Properties");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    auto row = [&](const QString& caption, const QString& value) {
        auto* label = new QLabel(value, this);
        label->setObjectName(caption);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(caption + " :", label);
        captions_ << caption;
        values_ << label;
    };
    const QLocale locale;
    if (paths.size() == 1) {
        const QFileInfo info(paths.first());
        // fileName is empty for a path ending in a slash or for a root, and the full path is shown
        // instead.
        row("Name", info.fileName().isEmpty() ? info.filePath() : info.fileName());
        row("Folder", info.absolutePath());
        row("Type", info.isSymLink() ? QString("Link to ") + info.symLinkTarget()
                    : info.isDir()   ? QString("Folder")
                                     : QMimeDatabase().mimeTypeForFile(info).comment());
        row("Size", locale.formattedDataSize(SizeOf(info)));
        row("Modified", locale.toString(info.lastModified(), QLocale::ShortFormat));
        row("Permissions", Permissions(info));
    } else {
        qint64 total = 0;
        for (const QString& path : paths)
            total += SizeOf(QFileInfo(path));
        row("Items", QString::number(paths.size()));
        // With no paths this branch shows 0 items, an empty folder and a zero size.
        row("Folder", paths.isEmpty() ? QString() : QFileInfo(paths.first()).absolutePath());
        row("Size", locale.formattedDataSize(total));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setObjectName("ok");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

QString TItemPropertiesForm::Value(const QString& caption) const
{
    const int at = int(captions_.indexOf(caption));
    // An unknown caption gives an empty string; Value("Permissions") is empty for a dialog on
    // several items.
    return at < 0 ? QString() : values_[at]->text();
}
