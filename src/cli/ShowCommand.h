// quiravo show: loads one product at one store without the window, through the same
// behaviour, and prints the sheet, the labels the load fills and the product context.
#pragma once

#include <QByteArray>
#include <QString>

namespace quiravo {

struct ShowOptions {
    QString hostDir;  // the folder holding "dbconfig.ini", standing for the host's folder
    QString store;
    int code = 0;
    QString userName;
    QString password;
};

struct ShowResult {
    int exitCode = 0;   // 0 loaded, 1 not loaded (the message says why), 2 invalid options
    QByteArray output;  // the JSON object (also for exit code 1)
    QString error;
};

ShowResult RunShow(const ShowOptions& options);

}  // namespace quiravo
