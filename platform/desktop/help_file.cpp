#include "platform/desktop/help_file.h"

#include "platform/desktop/launcher.h"
#include "platform/core/ui_service.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWhatsThis>
#include <QWidget>

namespace platform {

namespace {

const char* const kContextProperty = "HelpContext";

// Sees F1 on its way to any widget, and the start of the caption help button's "what's this"
// mode, and turns them into the help of the window they belong to.
class HelpKeys : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
                return false;
            QWidget* window = static_cast<QWidget*>(watched)->window();
            const QVariant context = window->property(kContextProperty);
            if (!context.isValid())
                return false;
            ShowHelp(window, context.toInt());
            return true;
        }
        if (event->type() == QEvent::EnterWhatsThisMode) {
            QPointer<QWidget> window = QApplication::activeWindow();
            if (!window || !window->property(kContextProperty).isValid())
                return false;
            // The mode begins once this event is through: it is left at once, and the help shown
            // instead of the pointer asking which control is meant.
            QTimer::singleShot(0, this, [window] {
                QWhatsThis::leaveWhatsThisMode();
                if (window)
                    ShowHelp(window, window->property(kContextProperty).toInt());
            });
        }
        return false;
    }
};

}  // namespace

QString ProgramFolder()
{
    const QString installed = qEnvironmentVariable("PARCELON_PROGRAM_DIR");
    return installed.isEmpty() ? QCoreApplication::applicationDirPath() : installed;
}

QString HelpFilePath() { return QDir(ProgramFolder()).filePath("Parcelonhelp.html"); }

QString HelpSection(int context) { return context > 0 ? "context-" + QString::number(context) : QString(); }

bool ShowHelp(QWidget* owner, int context)
{
    const QString file = HelpFilePath();
    if (!QFileInfo(file).isFile()) {
        Ui().MessageBox(owner, "Parcelon", "The help file " + file + " was not found.", MsgIcon::Error, mbOK);
        return false;
    }
    if (Launch().OpenAt(file, HelpSection(context)))
        return true;
    Ui().MessageBox(owner, "Parcelon", "No program could be started to show the help file " + file + ".",
                    MsgIcon::Error, mbOK);
    return false;
}

void SetHelpContext(QWidget* window, int context)
{
    static QPointer<HelpKeys> keys;
    if (!keys && qApp) {
        keys = new HelpKeys;
        keys->setParent(qApp);
        qApp->installEventFilter(keys);
    }
    window->setProperty(kContextProperty, context);
    if (qobject_cast<QDialog*>(window))
        window->setWindowFlag(Qt::WindowContextHelpButtonHint, true);
}

}  // namespace platform
