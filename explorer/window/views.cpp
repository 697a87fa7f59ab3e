// The explorer's view styles and panes: large icons, small icons, list and details on both
// lists, archive names in bold or italics, Show folder, Swap pan, Rotate pan, Show Tree view.
#include "explorer/window/explorer_key.h"
#include "explorer/window/explorer_window.h"
#include "explorer/window/name_edit_delegate.h"
#include "platform/core/settings_store.h"
#include "platform/desktop/file_system_model.h"

#include <QAction>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListView>
#include <QMenu>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The kinds the program writes are bold, the kinds it only reads italic.
class ArchiveFontDelegate : public TNameEditDelegate {
public:
    using TNameEditDelegate::TNameEditDelegate;

protected:
    // Only column 0 of rows that are not folders gets the archive font. The folder test is made
    // only when the model is a QFileSystemModel; under any other model every column-0 row is
    // styled. For example, "Notes.ZIP" is lowercased to ".zip" and shown bold.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base options are filled first, so the bold or italic font is set on top of them and
        // is not overwritten.
        TNameEditDelegate::initStyleOption(option, index);
        const auto* model = qobject_cast<const QFileSystemModel*>(index.model());
        if (index.column() != 0 || (model && platform::RowIsDir(index)))
            return;
        switch (FolderListFontFor(index.data(Qt::DisplayRole).toString())) {
        case FolderListFont::Bold: option->font.setBold(true); break;
        case FolderListFont::Italic: option->font.setItalic(true); break;
        case FolderListFont::Normal: break;
        }
    }
};

// The list's other face: a list view over the same model and selection.
QListView* Twin(QAbstractItemView* of, const char* name)
{
    // The parent is the original view's parent, so the twin lives beside it. It starts hidden;
    // SetViewStyle decides which face shows.
    auto* twin = new QListView(of->parentWidget());
    twin->setObjectName(name);
    twin->setModel(of->model());
    // The model must be set first, because a shared selection model must belong to the view's own
    // model. Sharing it means a selection made in one face is the selection in the other.
    twin->setSelectionModel(of->selectionModel());
    twin->setSelectionMode(of->selectionMode());
    twin->setSelectionBehavior(QAbstractItemView::SelectRows);
    twin->setEditTriggers(QAbstractItemView::EditKeyPressed);
    twin->setContextMenuPolicy(of->contextMenuPolicy());
    // Each item as wide as its own name; a large archive is laid out in batches.
    twin->setUniformItemSizes(false);
    twin->setLayoutMode(QListView::Batched);
    twin->setResizeMode(QListView::Adjust);
    twin->setMovement(QListView::Static);
    // The delegate is parented to the twin, so it goes away with it.
    twin->setItemDelegate(new ArchiveFontDelegate(twin));
    twin->hide();
    return twin;
}

// Style 0 is large icons, 1 small icons, and any other value a list. Details (3) is never passed
// here.
void ApplyStyle(QListView& view, int style)
{
    // The list view turns drags and drops off with a static layout; the window decides them.
    const bool drags = view.dragEnabled();
    // setViewMode and setMovement(Static) reset drag and drop on a QListView, so both flags are
    // saved here and put back at the end.
    const bool drops = view.viewport()->acceptDrops();
    switch (style) {
    case 0:
        view.setViewMode(QListView::IconMode);
        view.setIconSize(QSize(32, 32));
        // The fixed 96x72 cell with word wrap lines large icons up on a grid. Styles 1 and 2 clear
        // the grid so that each item is as wide as its name.
        view.setGridSize(QSize(96, 72));
        view.setWordWrap(true);
        view.setFlow(QListView::LeftToRight);
        view.setWrapping(true);
        break;
    case 1:
        view.setViewMode(QListView::ListMode);
        view.setIconSize(QSize(16, 16));
        view.setGridSize(QSize());
        view.setFlow(QListView::LeftToRight);
        view.setWrapping(true);
        break;
    default:
        view.setViewMode(QListView::ListMode);
        view.setIconSize(QSize(16, 16));
        view.setGridSize(QSize());
        // Top-to-bottom flow with wrapping fills columns, which gives the list look. Left-to-right
        // flow in style 1 fills rows instead.
        view.setFlow(QListView::TopToBottom);
        view.setWrapping(true);
        break;
    }
    view.setMovement(QListView::Static);
    // Style 0 gets no spacing because its grid sets the gaps; small icons get 4 pixels and the
    // list gets 1.
    view.setSpacing(style == 1 ? 4 : style == 2 ? 1 : 0);
    view.setDragEnabled(drags);
    view.viewport()->setAcceptDrops(drops);
}

}  // namespace

FolderListFont FolderListFontFor(const QString& name)
{
    // The last dot is used, so "a.tar.gz" gives ".gz" (italic). A name without a dot is normal;
    // ".zip" alone has its dot at 0 and is bold.
    const int dot = int(name.lastIndexOf('.'));
    if (dot < 0)
        return FolderListFont::Normal;
    const QString ext = name.mid(dot).toLower();
    if (ext == ".zip" || ext == ".bh" || ext == ".lzh")
        return FolderListFont::Bold;
    // The list of kinds that are only read is built once and then reused by every call.
    static const QStringList read = {".arc", ".arj", ".tar", ".gz", ".rar", ".cab", ".zoo", ".pak", ".ha"};
    return read.contains(ext) ? FolderListFont::Italic : FolderListFont::Normal;
}

void TExplorer2::BuildViewTwins()
{
    // The details face of the folder list gets the same bold and italic names as its icon twin.
    PTShellList1_->setItemDelegate(new ArchiveFontDelegate(PTShellList1_));
    folderIcons_ = Twin(PTShellList1_, "PTShellList1Icons");
    // The twin joins the layout of the folder list's parent, so that parent must already have a
    // layout.
    PTShellList1_->parentWidget()->layout()->addWidget(folderIcons_);
    // The folder list's root follows the tree.
    connect(listModel_, &QFileSystemModel::rootPathChanged, this,
            [this](const QString& path) { folderIcons_->setRootIndex(listModel_->index(path)); });
    // A single click in the icon face opens the item. Activation sends a folder to the tree
    // instead.
    connect(folderIcons_, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { OpenFolderListItem(platform::RowPath(index)); });
    connect(folderIcons_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        if (platform::RowIsDir(index))
            SetTreeFolder(platform::RowPath(index));
        else
            OpenFolderListItem(platform::RowPath(index));
    });

    // The contents list sits in its pane's window; both faces go into one holder there.
    auto* pane = qobject_cast<QMainWindow*>(contentsPane_);
    // With zero margins and spacing, the hidden face takes no room and the shown one fills the
    // holder.
    auto* holder = new QWidget(pane);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Taking the central widget out first keeps the later setCentralWidget from deleting whatever
    // was central.
    pane->takeCentralWidget();
    ExtListView1_->setParent(holder);
    layout->addWidget(ExtListView1_);
    contentsIcons_ = Twin(ExtListView1_, "ExtListView1Icons");
    layout->addWidget(contentsIcons_);
    pane->setCentralWidget(holder);
    // Reparenting hides a widget, so the details list is shown again here.
    ExtListView1_->show();
    // Re-emitting the details list's doubleClicked lets one handler serve activation in both
    // faces.
    connect(contentsIcons_, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { emit ExtListView1_->doubleClicked(index); });
    connect(contentsIcons_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (popupAutoPopup_)
            PopupMenu1_->popup(contentsIcons_->viewport()->mapToGlobal(at));
    });
}

void TExplorer2::SetViewStyle(int style)
{
    // Out-of-range styles are clamped: 7 becomes details (3), and -1 becomes large icons (0).
    viewStyle_ = qBound(0, style, 3);
    const char* const items[4][2] = {
        {"icons1", "Largeicons1"}, {"Smallicons1", "Smallicons2"}, {"List1", "List2"}, {"Report1", "Reports1"}};
    // Each style has two menu actions; both are checked for the chosen style and cleared for the
    // others. A missing action is skipped.
    for (int s = 0; s < 4; ++s)
        for (const char* name : items[s])
            if (auto* action = findChild<QAction*>(name))
                action->setChecked(s == viewStyle_);
    // The cast holds because Twin always builds a QListView.
    auto* contents = static_cast<QListView*>(contentsIcons_);
    // Details leaves the icon faces as they were. The root is set again after the mode change so
    // the icon face keeps showing the model's current folder.
    if (viewStyle_ < 3) {
        ApplyStyle(*static_cast<QListView*>(folderIcons_), viewStyle_);
        ApplyStyle(*contents, viewStyle_);
        folderIcons_->setRootIndex(listModel_->index(listModel_->rootPath()));
    }
    const bool details = viewStyle_ == 3;
    // The face that had the keyboard hands it to the other.
    const bool hadFocus = ExtListView1_->hasFocus() || contentsIcons_->hasFocus();
    ExtListView1_->setVisible(details);
    contentsIcons_->setVisible(!details);
    if (hadFocus)
        (details ? static_cast<QWidget*>(ExtListView1_) : contentsIcons_)->setFocus();
    // The folder list follows the same style, unless the found-archives view holds its place.
    ShowFolderListView();
    // Listeners get the style as text, for example "style 2".
    emit PanesChanged("style " + QString::number(viewStyle_));
}

void TExplorer2::ShowFolderListView()
{
    // The found-archives view keeps the place of the folder list while it is shown.
    if (LastArchivesView && ExtListView2_->isVisibleTo(ExtListView2_->parentWidget())) {
        PTShellList1_->hide();
        folderIcons_->hide();
        return;
    }
    const bool details = viewStyle_ == 3;
    const bool hadFocus = PTShellList1_->hasFocus() || folderIcons_->hasFocus();
    PTShellList1_->setVisible(details);
    folderIcons_->setVisible(!details);
    if (hadFocus)
        (details ? static_cast<QWidget*>(PTShellList1_) : folderIcons_)->setFocus();
}

void TExplorer2::Showfolder1Click()
{
    auto* item = findChild<QAction*>("Showfolder1");
    // Both menus' Show folder items toggle together, and the filter is reapplied before the choice
    // is stored under "ShowDir".
    item->setChecked(!item->isChecked());
    findChild<QAction*>("Showfolder2")->setChecked(item->isChecked());
    ShowFolders = item->isChecked();
    ApplyFolderListFilter();
    platform::TRegistry reg(platform::HKEY_USERS);
    if (reg.OpenKey(kExplorerKey, true))
        reg.WriteBool("ShowDir", ShowFolders);
}

// ---- panes ----

int TExplorer2::TreePercent() const
{
    // sizes.value gives 0 for a missing index. For example, sizes {200, 600} with the tree first
    // give 25; a total of 0 gives 0.
    const QList<int> sizes = oxSplit1_->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    const int tree = sizes.value(oxSplit1_->indexOf(PTShellTree1_->parentWidget()));
    return total > 0 ? tree * 100 / total : 0;
}

void TExplorer2::SetTreePercent(int percent)
{
    // The tree's share, whichever side it stands on.
    const QList<int> sizes = oxSplit1_->sizes();
    // The floor of 100 keeps a splitter with zero sizes usable. For example, a total of 800 at 29%
    // gives the tree 232 and the other pane 568.
    const int total = qMax(100, sizes.value(0) + sizes.value(1));
    const int tree = total * qBound(0, percent, 100) / 100;
    if (oxSplit1_->indexOf(PTShellTree1_->parentWidget()) == 0)
        oxSplit1_->setSizes({tree, total - tree});
    else
        oxSplit1_->setSizes({total - tree, tree});
}

void TExplorer2::SwapTreePanes()
{
    const QList<int> sizes = oxSplit1_->sizes();
    // Inserting the second widget at 0 moves it, so the two panes trade places.
    oxSplit1_->insertWidget(0, oxSplit1_->widget(1));
    // After the swap, the other pane takes resize growth and the tree keeps its width.
    oxSplit1_->setStretchFactor(oxSplit1_->indexOf(oxSplit2_), 1);
    oxSplit1_->setStretchFactor(oxSplit1_->indexOf(PTShellTree1_->parentWidget()), 0);
    // Each pane keeps its width: the first pane's share becomes 100 minus the old one.
    oxSplit1_->setSizes({sizes.value(1), sizes.value(0)});
}

void TExplorer2::Swappan1Click()
{
    PanesSwapped = !PanesSwapped;
    SwapTreePanes();
    emit PanesChanged("swap");
}

void TExplorer2::RotatePanes()
{
    // Moving the second pane to the front rotates oxSplit2_. Both panes are made non-collapsible,
    // and the stored split is applied again in the new order.
    oxSplit2_->insertWidget(0, oxSplit2_->widget(1));
    oxSplit2_->setCollapsible(0, false);
    oxSplit2_->setCollapsible(1, false);
    PanesRotated = !PanesRotated;
    SetArchiveSplit(archiveSplit_);
}

void TExplorer2::Rotatepan1Click()
{
    // With archiveSplit_ at 100 or more, nothing rotates and no change is emitted.
    if (archiveSplit_ < 100) {
        RotatePanes();
        emit PanesChanged("rotate");
    }
}

void TExplorer2::ShowTreeview1Click()
{
    auto* item = findChild<QAction*>("ShowTreeview1");
    // An unchecked item shows the tree at 29%. A checked one hides it at 0%, first undoing any
    // swap so the tree is back on its first side.
    if (!item->isChecked()) {
        SetTreePercent(29);
    } else {
        if (PanesSwapped) {
            SwapTreePanes();
            PanesSwapped = false;
        }
        SetTreePercent(0);
    }
    // The checked state flips only after the size change, and the second menu's item follows it.
    item->setChecked(!item->isChecked());
    findChild<QAction*>("ShowTreeview2")->setChecked(item->isChecked());
    emit PanesChanged("tree");
}
