#include "platform/file_system_model.h"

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

}  // namespace

QFileSystemModel* NewFileSystemModel(QObject* parent)
{
    // One provider for every model, alive until the program ends: the models' reader threads
    // may still ask it while a model is being destroyed.
    static FileTypes types;
    auto* model = new QFileSystemModel(parent);
    model->setIconProvider(&types);
    return model;
}

}  // namespace platform
