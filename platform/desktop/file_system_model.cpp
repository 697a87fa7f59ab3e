#include "platform/desktop/file_system_model.h"

#include "platform/desktop/raw_name_model.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>

namespace platform {
namespace {

// The usual icons and types, with "File" (or the extension's) where the MIME database has none.
class FileTypes : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override
    {
        const QString known = QFileIconProvider::type(info);
        if (!known.isEmpty())
            return known;
        return info.suffix().isEmpty() ? QString("File") : info.suffix() + " File";
    }
};

// For models that show folders only. Their reader still describes every file of a folder it
// reads, and again at each change there; the MIME look-ups for files that never show (a name
// match, often a read of the file) made a busy folder cost the window's thread dearly.
class FolderTypes : public FileTypes {
public:
    QIcon icon(const QFileInfo& info) const override
    {
        return info.isDir() ? FileTypes::icon(info) : QIcon();
    }
    QString type(const QFileInfo& info) const override
    {
        return info.isDir() ? FileTypes::type(info) : QString("File");
    }
};

}  // namespace

QFileSystemModel* NewFolderTreeModel(QObject* parent)
{
    static FolderTypes types;
    auto* model = new RawNameModel(parent);
    model->setIconProvider(&types);
    model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    return model;
}

QFileSystemModel* NewFileSystemModel(QObject* parent)
{
    // One provider for every model, alive until the program ends: the models' reader threads
    // may still ask it while a model is being destroyed.
    static FileTypes types;
    auto* model = new RawNameModel(parent);
    model->setIconProvider(&types);
    return model;
}

}  // namespace platform
