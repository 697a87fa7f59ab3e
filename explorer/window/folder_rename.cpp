// Renaming a file or folder in place in the folder list or the tree. The new name stays in the
// item's folder: a name that would lead elsewhere is refused, and so is a name that is taken.
#include "explorer/window/explorer_window.h"
#include "explorer/window/name_edit_delegate.h"
#include "operations/forms/ellipsis_panel.h"
#include "platform/core/file_operation.h"
#include "platform/core/raw_path.h"
#include "platform/core/ui_service.h"
#include "platform/desktop/file_system_model.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>

void TNameEditDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!OnNameEdited || !line) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    OnNameEdited(index, line->text());
}

namespace {

// A name that stays a name in its folder: no separator, no control character, not "." or "..".
bool IsPlainName(const QString& name)
{
    if (name == "." || name == "..")
        return false;
    for (const QChar c : name)
        if (c == '/' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

// `path` with its leading `from` (the path itself or one of its folders) replaced by `to`; ""
// when `from` does not lead it.
QString Moved(const QString& path, const QString& from, const QString& to)
{
    const QString p = QDir::cleanPath(path), f = QDir::cleanPath(from);
    if (p == f)
        return QDir::cleanPath(to);
    if (p.startsWith(f.endsWith('/') ? f : f + '/'))
        return QDir::cleanPath(to) + p.mid(f.size());
    return {};
}

}  // namespace

void TExplorer2::WireNameEditing()
{
    auto hook = [this](QAbstractItemView* view, QFileSystemModel* model) {
        auto* delegate = dynamic_cast<TNameEditDelegate*>(view->itemDelegate());
        if (!delegate) {
            delegate = new TNameEditDelegate(view);
            view->setItemDelegate(delegate);
        }
        // Once the editor has closed: the rename may change the view's rows, and ask.
        delegate->OnNameEdited = [this, model](const QModelIndex& index, const QString& name) {
            const QString path = platform::RowPath(index);
            QTimer::singleShot(0, this, [this, path, name] { RenameItem(path, name); });
        };
    };
    hook(PTShellList1_, listModel_);
    hook(folderIcons_, listModel_);
    hook(PTShellTree1_, treeModel_);
    // F2, or a click on the item already selected, opens its name for editing.
    PTShellList1_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    folderIcons_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
}

bool TExplorer2::RenameItem(const QString& path, const QString& newName)
{
    const QFileInfo item(path);
    // An empty name, or the name as it was (a name that is not UTF-8 is edited as it is shown),
    // changes nothing.
    if (path.isEmpty() || newName.trimmed().isEmpty() || newName == item.fileName()
        || newName == platform::ShownPathText(item.fileName()))
        return false;
    auto refuse = [this](const QString& message) {
        platform::Ui().MessageBox(this, "Parcelon", message, platform::MsgIcon::Error, platform::mbOK);
        return false;
    };
    if (!IsPlainName(newName))
        return refuse("\"" + newName + "\" is not a valid file name");
    const QString target = item.dir().filePath(newName);
    struct stat st {};
    if (::lstat(platform::PathBytes(target).constData(), &st) == 0)
        return refuse("File " + platform::ShownPathText(target) + " already exists");
    platform::FileOperation rename;
    rename.op = platform::FileOpCode::Rename;
    rename.from = {path};
    rename.to = {target};
    rename.flags = platform::FOF_SILENT | platform::FOF_NOCONFIRMATION;
    rename.progressTitle = "Parcelon";
    rename.owner = this;
    if (!platform::RunFileOperation(rename).ok)
        return refuse("File " + platform::ShownPathText(path) + " can not be renamed");
    PTShellList1Edited(path, target);
    return true;
}

void TExplorer2::PTShellList1Edited(const QString& oldPath, const QString& newPath)
{
    // The tree follows a folder of its own path that was renamed, and the list shows the item
    // under its new name.
    const QString folder = Moved(treeFolder_, oldPath, newPath);
    if (!folder.isEmpty())
        SetTreeFolder(folder);
    const QModelIndex renamed = listModel_->index(newPath);
    if (renamed.isValid() && renamed.parent() == PTShellList1_->rootIndex())
        PTShellList1_->setCurrentIndex(renamed);
    // The open archive may have been the item, or lie in it: gone under the name it was open by.
    const QString open = Filename_->GetCaption();
    if (!open.isEmpty() && !Moved(open, oldPath, newPath).isEmpty())
        PTShellList1DeleteItem();
}
