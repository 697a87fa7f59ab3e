#pragma once
// "Properties": what the folder list's Show properties command shows of files and folders when
// the desktop has no file manager to show its own properties window.
#include <QDialog>
#include <QStringList>

class QLabel;

class TItemPropertiesForm : public QDialog {
    Q_OBJECT
public:
    TItemPropertiesForm(const QStringList& paths, QWidget* parent = nullptr);

    // The values shown, by row caption ("Name", "Folder", "Type", "Size", "Modified", "Permissions").
    QString Value(const QString& caption) const;

private:
    QStringList captions_;
    QList<QLabel*> values_;
};
