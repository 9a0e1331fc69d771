#pragma once
// The program: the application object and its one job, running the main window until it ends.
// Its command-line arguments are files to open and play at once: one plays alone, several play
// side by side as a camera grid. It works in the folder that
// holds its data: the current one, the executable's, or the installed share/telvane.

#include <QApplication>
#include <QString>
#include <QStringList>

#include "platform/qt/win_defs.h"

class COrvexApp {
public:
    COrvexApp(int& argc, char** argv);

    // Runs the main window modally; FALSE always, as the program ends when it returns.
    platform::BOOL InitInstance();

    // Every file argument as given, and made absolute against the folder the program started in,
    // in order.
    const QStringList& StartFilesGiven() const { return m_startFilesGiven; }
    const QStringList& StartFiles() const { return m_startFiles; }

private:
    // The data folders are opened relative to the current directory: start-up moves there.
    void EnterDataFolder();

    QApplication m_application;
    QStringList m_startFilesGiven;
    QStringList m_startFiles;
};
