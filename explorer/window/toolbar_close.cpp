// The toolbars' own close buttons: a closed toolbar comes back from View > "Toolbar".
#include "explorer/window/explorer_window.h"

#include <QAction>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace {

// Each toolbar with its View > "Toolbar" item.
const std::pair<const char*, const char*> kToolbarItems[] = {
    {"FilesTb", "Files1"}, {"Toolstb", "Tools1"}, {"HelpTb", "Help3"}, {"Archivetb", "Archive1"}, {"Foldertb", "Folder1"}};

}  // namespace

void TExplorer2::WireToolbarCloseButtons()
{
    for (auto [name, item] : kToolbarItems) {
        auto* bar = findChild<QToolBar*>(name);
        // A small title-bar cross beside the handle, unlike the buttons' own pictures.
        auto* button = new QToolButton(bar);
        button->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
        button->setFixedSize(14, 14);
        button->setIconSize(QSize(10, 10));
        button->setAutoRaise(true);
        button->setToolTip("Close");
        QAction* first = bar->actions().value(0);
        QAction* placed = bar->insertWidget(first, button);
        placed->setObjectName(QString(name) + "CloseButton");
        const QString toolbar = name;
        connect(button, &QToolButton::clicked, this, [this, toolbar] { CloseToolbar(toolbar); });
    }
}

void TExplorer2::CloseToolbar(const QString& toolbar)
{
    for (auto [name, item] : kToolbarItems) {
        if (toolbar != name)
            continue;
        findChild<QToolBar*>(name)->hide();
        findChild<QAction*>(item)->setChecked(false);
    }
}

void TExplorer2::FilesTbClose() { CloseToolbar("FilesTb"); }
void TExplorer2::ToolstbClose() { CloseToolbar("Toolstb"); }
void TExplorer2::HelpTbClose() { CloseToolbar("HelpTb"); }
void TExplorer2::ArchivetbClose() { CloseToolbar("Archivetb"); }
void TExplorer2::FoldertbClose() { CloseToolbar("Foldertb"); }
