// The options of the quiravo command, read and checked before anything is loaded or
// written. Every number of the command line goes through one parser (ParseStrictDecimal).
#pragma once

#include <QString>
#include <QStringList>

#include "cli/ShowCommand.h"
#include "demo/DemoChain.h"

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

// One option of a command: its name without the dashes, the name of its value (empty for a
// switch) and its line in the help.
struct OptionSpec {
    QString name;
    QString valueName;
    QString help;
};

// A command of the program: its name, the usage lines after "quiravo ", one line saying
// what it does, and its options.
struct CommandSpec {
    QString name;
    QStringList synopsis;
    QString summary;
    QList<OptionSpec> options;
};

// Every command, in the order the usage lists them.
const QList<CommandSpec>& Commands();
const CommandSpec* FindCommand(const QString& name);

// The words after the command, read by QCommandLineParser: "--name value", "--name=value"
// and "-h"/"--help".
struct CommandLine {
    ParsedArguments problem;  // unknown option, missing value, a value given to a switch
    bool help = false;
    // The options in the order given, each as "--name" followed by its value when it takes
    // one: what the commands' own readers check.
    QStringList args;
};
CommandLine ReadCommandLine(const CommandSpec& command, const QStringList& args);

// The words of the whole program line: "--help"/"-h"/"help [COMMAND]", "--version", or a
// command and its words.
struct ProgramLine {
    enum Kind { Usage, Help, Version, Command, Problem } kind = Usage;
    const CommandSpec* command = nullptr;  // Help of one command, or the command to run
    QStringList args;                      // the words after the command
    ParsedArguments problem;
};
ProgramLine ReadProgramLine(const QStringList& args);

// "uso: ..." with every command's usage lines (the bare usage, on stderr).
QString ProgramUsage();
// The program's help: the usage, what each command does and the general options.
QString ProgramHelp();
// One command's usage lines ("uso: quiravo show ...").
QString CommandUsage(const CommandSpec& command);
// One command's help: its usage, what it does and every option with its line.
QString CommandHelp(const CommandSpec& command);
QString ProgramVersion();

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
