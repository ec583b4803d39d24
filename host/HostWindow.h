// The host's main window: a "Cálculos" menu with the plug-in's entry.
#pragma once

#include <QMainWindow>
#include <QString>

#include "plugin/Exports.h"

class HostWindow : public QMainWindow {
    Q_OBJECT
  public:
    struct Plugin {
        CallProcFn callProc = nullptr;
        QString description;
        QString category;
    };
    struct Login {
        QString databasePath;
        QString userName;
        QString password;
    };

    HostWindow(Plugin plugin, Login login);
    // What the menu entry does: hands the plug-in the caption, this window's centre, the
    // library id, the database and the credentials. After an opening that failed (a
    // refused login above all) it asks for the password again first.
    void OpenPlugin();

  private:
    bool AskPassword();
    bool askPassword_ = false;
    Plugin plugin_;
    Login login_;
    QWidget* centre_ = nullptr;
};

// The id the plug-in handed back through SetLibOpen (0 until it did).
std::int32_t LastLibraryIdOpened();
