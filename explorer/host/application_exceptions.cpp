/*
 * Sends every event through notify inside a try block, so a std::exception escaping any handler
 * ends in LMDApp1Exception instead of ending the program. That event then counts as unhandled.
 */
#include "explorer/host/application_exceptions.h"

#include "operations/forms/status_form.h"
#include "platform/core/ui_service.h"

#include <QMetaObject>

#include <exception>

TParcelonApplication::TParcelonApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TParcelonApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception&) {
        LMDApp1Exception(receiver);
    }
    return false;
}

void LMDApp1Exception(const QObject* sender)
{
    // The run that failed never reached its end: its window goes now, and with it the cursor it
    // set.
    if (Statusform) {
        Statusform->close();
        // deleteLater keeps the object alive until control returns to the event loop.
        Statusform->deleteLater();
        Statusform = nullptr;
    }
    // Override cursors stack, so restoring until none is left undoes every setOverrideCursor,
    // however many.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    // A null sender gives an empty name, and the message then ends without a class.
    const QString name = sender ? QString::fromLatin1(sender->metaObject()->className()) : QString();
    platform::Ui().MessageBox(nullptr, "Parcelon",
                              "An exception error has occured\rif you reproduce the case, please contact tech support \r" +
                                  name,
                              platform::MsgIcon::Error, platform::mbOK);
}
