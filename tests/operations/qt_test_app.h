#pragma once
// One QApplication for the whole test program, made by the first window test that needs it.
#include <QApplication>

inline QApplication& TestApp()
{
    static int argc = 1;
    static char name[] = "operations_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}
