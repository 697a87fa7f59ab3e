// The windows the controllers run with in both programs: the progress window TStatusform, the
// password form, the hourglass, the contents lists' views and the folder views. Installed when
// the program starts, before main: every program that links the dialogs library has them.
#include <QAbstractItemView>
#include <QApplication>
#include <QMimeDatabase>
#include <QProgressBar>
#include <QStyle>

#include "operations/forms/ellipsis_panel.h"
#include "operations/forms/folder_model_refresh.h"
#include "operations/forms/password_form.h"
#include "operations/core/run_windows.h"
#include "operations/forms/status_form.h"

namespace {

class QtRunWindows : public IRunWindows {
public:
    void OpenStatus(bool creating, const QString& archive, const QString& firstEntry, bool hidden,
                    std::function<void()> cancel) override
    {
        // Made before the first events are processed, so Abort and Esc reach the run at once.
        if (TStatusform* form = CreateStatusform(creating, archive, firstEntry, true)) {
            (creating ? form->OnCancelJob : form->OnCancelExtraction) = std::move(cancel);
            if (!hidden) {
                form->show();
                QCoreApplication::processEvents();
            }
        }
    }
    void CloseStatus() override
    {
        if (Statusform) {
            Statusform->hide();
            delete Statusform.data();
        }
    }
    bool StatusOpen() const override { return !Statusform.isNull(); }
    void StatusEntry(const QString& entry) override
    {
        if (Statusform) {
            Statusform->Label1->SetCaption(entry);
            Statusform->Progressbar->setValue(0);
        }
    }
    void StatusPercent(int percent) override
    {
        if (Statusform)
            Statusform->Progressbar->setValue(qBound(0, percent, 100));
    }
    void StatusEntryAt(const QString& entry, int percent) override
    {
        if (Statusform) {
            Statusform->Label1->SetCaption(entry);
            Statusform->Progressbar->setValue(qBound(0, percent, 100));
        }
    }
    void HideStatus() override
    {
        if (Statusform)
            Statusform->hide();
    }
    void ShowStatus() override
    {
        if (Statusform)
            Statusform->show();
    }
    void RepaintStatus() override
    {
        if (Statusform)
            Statusform->repaint();
    }
    std::optional<QString> AskPassword(bool clear) override { return AskForm8Password(clear); }
    void SetWaitCursor(bool on) override
    {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }
    QAbstractItemModel* ModelOf(QObject* view) override
    {
        auto* v = qobject_cast<QAbstractItemView*>(view);
        return v ? v->model() : nullptr;
    }
    QItemSelectionModel* SelectionOf(QObject* view) override
    {
        auto* v = qobject_cast<QAbstractItemView*>(view);
        return v ? v->selectionModel() : nullptr;
    }
    QVariant EntryIcon(const QString& name) override
    {
        static const QMimeDatabase types;
        const QMimeType type = types.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
        QIcon icon = QIcon::fromTheme(type.iconName());
        if (icon.isNull())
            icon = QIcon::fromTheme(type.genericIconName());
        if (icon.isNull())
            icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
        return icon;
    }
    std::shared_ptr<void> PauseFolderViews(const QString& target) override
    {
        return std::make_shared<FolderWatchPause>(target);
    }
};

}  // namespace

// Referenced by the link options of the dialogs library, so that every program linking it keeps
// this file and installs the windows.
extern "C" int parcelon_qt_run_windows;
int parcelon_qt_run_windows = [] {
    InstallRunWindows(new QtRunWindows);
    return 1;
}();
