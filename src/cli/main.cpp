// quiravo: the workbench without its window, for support staff and scripts.
//
//   quiravo calc | show | price | batch | demo-data [OPTIONS]
//   quiravo help [COMMAND] | --help | -h | --version
//
// The commands and their options are listed in cli/Arguments.cpp; `quiravo COMMAND --help`
// prints them.
//
// Database credentials for a server come from ISC_USER / ISC_PASSWORD; never from the
// command line.
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cli/Arguments.h"
#include "cli/BatchCommand.h"
#include "cli/CalcCommand.h"
#include "cli/ShowCommand.h"
#include "core/AppError.h"
#include "data/Connection.h"
#include "data/ProfileFile.h"
#include "data/StoreRegistry.h"
#include "demo/DemoChain.h"

namespace {

using namespace quiravo;

void PrintUsage() {
    std::fputs(ProgramUsage().toUtf8().constData(), stderr);
}

// Help and version go to stdout: what was asked for, not a complaint.
int Print(const QString& text) {
    std::fputs(text.toUtf8().constData(), stdout);
    return kExitDone;
}

int Usage() {
    PrintUsage();
    return kExitBadInput;
}

// One line on stderr for every failure.
void Fail(const QString& text) {
    const QString line = QString(text)
                             .replace(QStringLiteral("\r\r"), QStringLiteral(" "))
                             .replace(QLatin1Char('\r'), QLatin1Char(' '))
                             .replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fprintf(stderr, "quiravo: %s\n", line.toUtf8().constData());
}

int Rejected(const ParsedArguments& parsed) {
    Fail(parsed.error);
    if (parsed.usage) PrintUsage();
    return kExitBadInput;
}

// SIGINT and SIGTERM end the command at once, also while it waits on a server: each
// statement commits on its own, so what is not committed is rolled back by the server
// when the attachment goes.
extern "C" void EndOnSignal(int signal) {
    const char* text =
        signal == SIGINT ? "quiravo: interrompido (SIGINT)\n" : "quiravo: encerrado (SIGTERM)\n";
    const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
    ::_exit(signal == SIGINT ? kExitInterrupted : kExitTerminated);
}

void InstallSignalHandlers() {
    // Before the first call into the Firebird client, which takes these signals for its
    // own shutdown when nobody else has.
    struct sigaction action {};
    action.sa_handler = EndOnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM}) sigaction(signal, &action, nullptr);
}

int DemoData(const QStringList& args) {
    DemoChainOptions options;
    QString config;
    const ParsedArguments parsed = ParseDemoData(args, options, config);
    if (!parsed.error.isEmpty()) return Rejected(parsed);
    ProfileFile profile;
    if (!profile.Load(config)) {
        Fail(QStringLiteral("não foi possível ler %1").arg(config));
        return kExitBadInput;
    }
    QHash<QString, QString> paths;
    for (const QString& key : profile.Keys(QStringLiteral("DB")))
        paths.insert(key.toUpper(), profile.Value(QStringLiteral("DB"), key, QString()));
    options.userName = qEnvironmentVariable("ISC_USER");
    options.password = qEnvironmentVariable("ISC_PASSWORD");
    options.progress = [](const QString& store) {
        std::fprintf(stderr, "  %s\n", store.toUtf8().constData());
    };
    try {
        GenerateDemoChain(paths, options);
    } catch (const DatabaseError& error) {
        Fail(error.message());
        return kExitDatabase;
    }
    return kExitDone;
}

// show and price: the product to load; price also takes what to type and save.
int ShowOrPrice(const QStringList& args, bool price) {
    PriceOptions options;
    ShowOptions& show = options.show;
    show.userName = qEnvironmentVariable("ISC_USER");
    show.password = qEnvironmentVariable("ISC_PASSWORD");
    const ParsedArguments parsed = ParseShowOrPrice(args, price, options);
    if (!parsed.error.isEmpty()) return Rejected(parsed);
    const QString config = CheckStoreConfigFile(show.hostDir);
    if (!config.isEmpty()) {
        Fail(config);
        return kExitBadInput;
    }
    const ShowResult result = price ? RunPrice(options) : RunShow(show, options.extras);
    if (!result.error.isEmpty()) Fail(result.error);
    std::fwrite(result.output.constData(), 1, result.output.size(), stdout);
    return result.exitCode;
}

int Calc() {
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) return kExitBadInput;
    const CalcResult result = RunCalc(input.readAll());
    if (result.exitCode != 0) {
        Fail(result.error);
        return result.exitCode;
    }
    std::fwrite(result.output.constData(), 1, result.output.size(), stdout);
    return kExitDone;
}

int Run(const CommandSpec& command, const QStringList& words) {
    const CommandLine line = ReadCommandLine(command, words);
    if (line.help) return Print(CommandHelp(command));
    if (!line.problem.error.isEmpty()) {
        Fail(line.problem.error);
        std::fputs(CommandUsage(command).toUtf8().constData(), stderr);
        return kExitBadInput;
    }
    const QStringList& args = line.args;
    try {
        if (command.name == "demo-data") return DemoData(args);
        if (command.name == "calc") return Calc();
        if (command.name == "show") return ShowOrPrice(args, false);
        if (command.name == "price") return ShowOrPrice(args, true);
        if (command.name == "batch") return BatchMain(args);
    } catch (const DatabaseError& error) {
        Fail(error.message());
        return kExitDatabase;
    } catch (const std::exception& error) {
        Fail(ExceptionMessage(error));
        return kExitRefused;
    }
    return Usage();
}

}  // namespace

int main(int argc, char** argv) {
    InstallSignalHandlers();
    // The sales chart is drawn with Qt Gui, whose fonts need a GUI application: offscreen,
    // with no display.
    bool drawing = false;
    for (int i = 1; i < argc; ++i)
        drawing = drawing || std::strcmp(argv[i], "--sales-chart") == 0 ||
                  std::strncmp(argv[i], "--sales-chart=", 14) == 0 ||
                  std::strcmp(argv[i], "-sales-chart") == 0 ||
                  std::strncmp(argv[i], "-sales-chart=", 13) == 0;
    if (drawing) qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> app =
        drawing ? std::make_unique<QGuiApplication>(argc, argv)
                : std::make_unique<QCoreApplication>(argc, argv);
    const ProgramLine line = ReadProgramLine(app->arguments().mid(1));
    switch (line.kind) {
        case ProgramLine::Usage:
            return Usage();
        case ProgramLine::Help:
            return Print(line.command ? CommandHelp(*line.command) : ProgramHelp());
        case ProgramLine::Version:
            return Print(ProgramVersion());
        case ProgramLine::Problem:
            Fail(line.problem.error);
            return Usage();
        case ProgramLine::Command:
            break;
    }
    const int status = Run(*line.command, line.args);
    // A connect that gave up may still wait inside the Firebird client, which would hold
    // the exit until its own time-out: leave without running the static destructors.
    std::fflush(stdout);
    std::fflush(stderr);
    if (Connection::AbandonedConnects() > 0) ::_exit(status);
    return status;
}
