#pragma once
// The one QApplication of the window tests, made by the first fixture that needs it and taken by
// every other. A second one would become qApp while the program's application-wide event filters
// (F1 help, the hot keys' watch over modal dialogs) stay installed on the first and see nothing.
#include <QApplication>

namespace window_test {

inline QApplication& App()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    static int argc = 1;
    static char name[] = "explorer_window_tests";
    static char* argv[] = {name, nullptr};
    return *new QApplication(argc, argv);
}

}  // namespace window_test
