#pragma once
// The application's last word on an exception that no handler caught: whatever event handler
// or command it left, the program goes on after a message.
#include <QApplication>

class QObject;

class TParcelonApplication : public QApplication {
public:
    TParcelonApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// LMDApp1Exception: an open progress window is closed, a busy cursor is taken back, and
// "An exception error has occured ..." names the class of the object that reported it.
void LMDApp1Exception(const QObject* sender);
