// The options of the quiravo command, read and checked before anything is loaded or
// written. Every number of the command line goes through one parser (ParseStrictDecimal).
#pragma once

#include <QString>
#include <QStringList>

#include "cli/DemoChain.h"
#include "cli/ShowCommand.h"

namespace quiravo {

// The command's exit statuses.
enum ExitStatus : int {
    kExitDone = 0,
    kExitRefused = 1,        // the command ran and did not do what was asked: the message says why
    kExitBadInput = 2,       // invalid options, values, JSON or dbconfig.ini
    kExitDatabase = 3,       // a database could not be reached or a statement failed
    kExitInterrupted = 130,  // SIGINT (Ctrl+C)
    kExitTerminated = 143,   // SIGTERM
};

struct ParsedArguments {
    QString error;       // empty when the options are fine; else the one line for stderr
    bool usage = false;  // the error is about the form of the command: show the usage too
};

// show and price (both take --controls). show takes --general-footer, price --cash, --set
// and --yes. A --set value is handed on
// as the window shows it ("1234,5").
ParsedArguments ParseShowOrPrice(const QStringList& args, bool price, PriceOptions& options);
// demo-data: the config file's path goes to `config`.
ParsedArguments ParseDemoData(const QStringList& args, DemoChainOptions& options, QString& config);

// Checks the "dbconfig.ini" of a host folder before the window reads it: it is there, it
// reads as text and it has a [DB] section. Empty when it is fine, else the message.
QString CheckStoreConfigFile(const QString& hostDir);

}  // namespace quiravo
