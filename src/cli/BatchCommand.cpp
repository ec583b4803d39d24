/*
 * Turns the words after "batch" into a batch list and reports it as JSON. The words are first
 * checked into one set of options. Without --import-only they are copied into a job and handed to
 * RunBatchJob; otherwise the list is built here by driving the controls and handlers of a
 * TFrmLote. Codes and spreadsheets need the store's database connected before the list is filled,
 * while a list file is opened without that step. Failures travel as an exit code and a message in
 * the result, and only the command line's entry prints anything itself.
 */
#include "cli/BatchCommand.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "batch/ListFile.h"
#include "batch/TFrmLote.h"
#include "cli/Json.h"
#include "core/AppError.h"
#include "core/RecordingPrompts.h"
#include "data/ProcessState.h"
#include "data/StoreRegistry.h"

namespace quiravo {
namespace {

// Keep this text plain ASCII: RunBatch decodes it with fromLatin1, so an accented letter stored as
// UTF-8 would come out as two wrong characters.
const char kUsage[] =
    "uso: quiravo batch --host-dir PASTA --store LOJA [--user USUARIO]\n"
    "                   (--codes C1,C2,... | --list ARQUIVO |\n"
    "                    --spreadsheet PLANILHA [--config ARQUIVO] [--obey-minimum] [--increase "
    "N])\n"
    "                   --import-only [--out ARQUIVO]\n"
    "       quiravo batch --host-dir PASTA --store LOJA [--user USUARIO]\n"
    "                   (--codes C1,C2,... | --list ARQUIVO |\n"
    "                    --spreadsheet PLANILHA [--config ARQUIVO] [--obey-minimum] [--increase "
    "N])\n"
    "                   [--no-calculation] [--refuse-negative-profit] [--keep-previous-prices]\n"
    "                   [--keep-higher-p3-p4] [--dry-run] [--yes] [--out ARQUIVO] [--xlsx "
    "ARQUIVO]\n";

// What ParseOptions fills. During parsing, job receives only the switches and --xlsx; RunBatch
// copies the other fields into it when the whole job is to run.
struct Options {
    QString hostDir;
    QString store;
    // The environment gives the default, read each time an Options is built; --user replaces it.
    QString userName = qEnvironmentVariable("ISC_USER");
    QList<qint64> codes;
    bool haveCodes = false;
    QString list;
    QString spreadsheet;
    QString config;  // empty: the host folder's "config_columns.ini"
    bool obeyMinimum = false;
    int increase = 0;
    bool importOnly = false;
    QString out;
    BatchJobOptions job;  // the run's own options
};

// The store of the list by its name or its "dbconfig.ini" key (SERTAVOA or SERTAVO).
const StoreInfo* StoreNamed(const QString& name) {
    // The name is tried first and the key second, compared exactly, case included. The pointer
    // refers to the entry in kStores itself, so it outlives the call; null means neither matched.
    if (const StoreInfo* store = FindStore(name)) return store;
    for (const StoreInfo& store : kStores)
        if (name == QLatin1String(store.configKey)) return &store;
    return nullptr;
}

// Returns an empty string when the options are fine, else the message for the first problem met;
// options may then be partly filled. Words are read left to right, and the checks that involve
// several options wait until all are read, so their order on the command line doesn't matter.
QString ParseOptions(const QStringList& args, Options& options) {
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--import-only")) {
            options.importOnly = true;
            continue;
        }
        if (arg == QLatin1String("--obey-minimum")) {
            options.obeyMinimum = true;
            continue;
        }
        // The list window's other check boxes and the run's switches.
        const std::pair<const char*, bool*> switches[] = {
            {"--no-calculation", &options.job.noCalculation},
            {"--refuse-negative-profit", &options.job.refuseNegativeProfit},
            {"--keep-previous-prices", &options.job.keepPreviousPrices},
            {"--keep-higher-p3-p4", &options.job.keepHigherP3P4},
            {"--dry-run", &options.job.dryRun},
            {"--yes", &options.job.yes}};
        bool isSwitch = false;
        // A match sets both the option's own flag and isSwitch, which keeps the word from reaching
        // the code below that takes the next word as its value.
        for (const auto& [name, flag] : switches)
            if (arg == QLatin1String(name)) *flag = isSwitch = true;
        if (isSwitch) continue;
        if (i + 1 >= args.size()) return QStringLiteral("falta o valor de %1").arg(arg);
        // Advancing i here consumes the value, so the loop goes on with the word after it.
        const QString& value = args[++i];
        if (arg == QLatin1String("--host-dir"))
            options.hostDir = value;
        else if (arg == QLatin1String("--store"))
            options.store = value;
        else if (arg == QLatin1String("--user"))
            options.userName = value;
        else if (arg == QLatin1String("--list"))
            options.list = value;
        else if (arg == QLatin1String("--out"))
            options.out = value;
        else if (arg == QLatin1String("--xlsx"))
            options.job.xlsx = value;
        else if (arg == QLatin1String("--spreadsheet"))
            options.spreadsheet = value;
        else if (arg == QLatin1String("--config"))
            options.config = value;
        else if (arg == QLatin1String("--increase")) {
            bool ok = false;
            // Whole numbers only, with spaces around them allowed: " 10 " gives 10 and "-5" gives
            // -5, while "1,5", an empty value or one too large for an int is refused.
            options.increase = value.trimmed().toInt(&ok);
            if (!ok)
                return QStringLiteral("--increase precisa de um número inteiro: \"%1\"").arg(value);
        } else if (arg == QLatin1String("--codes")) {
            options.haveCodes = true;
            // Empty parts are dropped, so "10,,20," gives 10 and 20. A part made only of spaces is
            // not empty and is refused below as an invalid code.
            for (const QString& part : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                bool ok = false;
                const qint64 code = part.trimmed().toLongLong(&ok);
                if (!ok || code < 0)
                    return QStringLiteral("código inválido em --codes: \"%1\"").arg(part);
                // Order and duplicates are kept, and a second --codes adds to the first.
                options.codes << code;
            }
            if (options.codes.isEmpty()) return QStringLiteral("--codes sem nenhum código");
        } else {
            return QStringLiteral("opção desconhecida: %1").arg(arg);
        }
    }
    if (options.hostDir.isEmpty()) return QStringLiteral("falta --host-dir");
    if (options.store.isEmpty()) return QStringLiteral("falta --store");
    if (!StoreNamed(options.store))
        return QStringLiteral("loja desconhecida: \"%1\"").arg(options.store);
    // Counts the sources given, which must be exactly one: --codes with --list makes 1 + 1 + 0 = 2
    // and is refused, as is 0 when none is given. An empty --list or --spreadsheet value counts as
    // not given.
    if (int(options.haveCodes) + int(!options.list.isEmpty()) +
            int(!options.spreadsheet.isEmpty()) !=
        1)
        return QStringLiteral("informe --codes, --list ou --spreadsheet (um dos três)");
    // --increase is not part of this check because it also applies to typed codes and list files,
    // through IncreaseListPrices.
    if (options.spreadsheet.isEmpty() && (!options.config.isEmpty() || options.obeyMinimum))
        return QStringLiteral("--config e --obey-minimum valem só com --spreadsheet");
    return QString();
}

// Reads the list and the prompts as they stand at the call, so it serves a finished list as well
// as one cut short by an error.
QByteArray Report(const TFrmLote& lote, const RecordingPrompts& prompts) {
    return QJsonDocument(QJsonObject{{"store", lote.BatchStoreName},
                                     {"items", ListItemsToJson(lote.csDados.Items())},
                                     {"prompts", PromptsToJson(prompts)}})
        .toJson(QJsonDocument::Indented);
}

}  // namespace

std::optional<ListProblem> ImportSpreadsheetIntoList(TFrmLote& lote, const QString& hostDir,
                                                     const QString& config,
                                                     const QString& spreadsheet, bool obeyMinimum,
                                                     int increase) {
    const QString layout =
        config.isEmpty() ? ColumnConfigPath(HostEnvironment(hostDir, QString())) : config;
    // Checked before the form is touched: exit code 2 therefore means the list is unchanged, and
    // RunBatch prints no report for it.
    if (!QFileInfo(layout).isFile())
        return ListProblem{2, QStringLiteral("não há configuração de colunas em %1").arg(layout)};
    lote.Config = LoadColumnConfig(layout);
    // The layout and both controls are set before ApplyColumnConfig and the import, so that these
    // run with the values of this command.
    lote.eValorMinimo.setChecked(obeyMinimum);
    lote.eValor.setText(QString::number(increase));
    lote.ApplyColumnConfig();
    try {
        lote.ImportSpreadsheetFile(spreadsheet);
    } catch (const std::exception& error) {
        return ListProblem{1, ExceptionMessage(error)};
    }
    return std::nullopt;
}

void IncreaseListPrices(TFrmLote& lote, int increase) {
    // Zero leaves both the field and the list untouched; a negative number goes through like a
    // positive one.
    if (increase == 0) return;
    lote.eValor.setText(QString::number(increase));
    lote.Run([&] { lote.Button1111Click(); });
}

// The order matters: options, store settings, connection, filling the list, increase, list file,
// report. Each early return sets the exit code first, and those that come after filling has begun
// also carry the report of what the list holds by then.
BatchResult RunBatch(const QStringList& args) {
    BatchResult result;
    Options options;
    if (const QString problem = ParseOptions(args, options); !problem.isEmpty()) {
        result.exitCode = 2;
        result.error = problem + QLatin1Char('\n') + QString::fromLatin1(kUsage);
        return result;
    }
    // ParseOptions has already refused names StoreNamed doesn't know, so the pointer is not null
    // here. From now on storeName is the store's full name, even when its key was typed.
    const StoreInfo& store = *StoreNamed(options.store);
    const QString storeName = QString::fromLatin1(store.name);
    if (!options.importOnly) {
        // Starts from the switches and --xlsx gathered while parsing and adds the rest. An option
        // added to both structs must be copied here too, or the job runs with its default.
        BatchJobOptions job = options.job;
        job.hostDir = options.hostDir;
        job.store = storeName;
        job.userName = options.userName;
        job.codes = options.codes;
        job.list = options.list;
        job.spreadsheet = options.spreadsheet;
        job.config = options.config;
        job.obeyMinimum = options.obeyMinimum;
        job.increase = options.increase;
        job.out = options.out;
        return RunBatchJob(job);
    }
    ProcessState& process = Process();
    process.CurrentStoreName = storeName;

    // The prompts and the connection are declared before the form that receives them, so they are
    // destroyed after it.
    RecordingPrompts prompts(true);  // questions answered "no", boxes also on stderr
    Connection connection;
    // The list file of the window is never touched here: only --out is written.
    TFrmLote lote(HostEnvironment(options.hostDir, QString()), prompts, connection);
    lote.FormCreate();
    lote.BatchStoreName = BatchStoreNameFor(storeName);

    if (options.haveCodes || !options.spreadsheet.isEmpty()) {
        // Comes before the connection is set up, since the timeouts and the database path below
        // are taken from process.
        if (!ReadStoreConfig(options.hostDir, process)) {
            result.exitCode = 2;
            result.error = QStringLiteral("não há dbconfig.ini em %1").arg(options.hostDir);
            return result;
        }
        connection.SetCredentials(options.userName, qEnvironmentVariable("ISC_PASSWORD"));
        connection.SetLockTimeoutSeconds(process.LockTimeoutSeconds);
        connection.SetConnectTimeoutSeconds(process.ConnectTimeoutSeconds);
        connection.SetDatabaseName(process.DatabasePathOfStore(storeName));
        try {
            connection.Connect();
        } catch (const std::exception& error) {
            result.exitCode = 3;
            result.error = QStringLiteral("%1: %2").arg(storeName, ExceptionMessage(error));
            return result;
        }
    }
    if (!options.spreadsheet.isEmpty()) {
        if (const auto problem = ImportSpreadsheetIntoList(lote, options.hostDir, options.config,
                                                           options.spreadsheet, options.obeyMinimum,
                                                           options.increase)) {
            result.exitCode = problem->exitCode;
            result.error = problem->error;
            // The items read before an import error are printed all the same.
            if (problem->exitCode != 2) result.output = Report(lote, prompts);
            return result;
        }
    } else if (options.haveCodes) {
        // Typed into the floating panel as a clerk types: the code, then Enter.
        lote.Button8Click();
        for (qint64 code : options.codes) {
            try {
                lote.eCodigo.setText(QString::number(code));
                KeyPress enter{Key::Enter, QStringLiteral("\r")};
                lote.eCodigo.onKeyPress(enter);
            } catch (const std::exception& error) {
                // A database that fails half-way: the list is not the one asked for.
                result.exitCode = 3;
                // The message goes in last, so a "%1" inside its text is not taken for a
                // placeholder.
                result.error =
                    QStringLiteral("código %1: %2").arg(code).arg(ExceptionMessage(error));
                result.output = Report(lote, prompts);
                return result;
            }
        }
    } else if (!lote.OpenListFile(options.list)) {
        // No error text is added here; the report still carries the prompts recorded so far.
        result.exitCode = 1;
        result.output = Report(lote, prompts);
        return result;
    }
    // An import already received the percentage through eValor. Applying it again would compound
    // it: 10% on 100 would give 110, then 121.
    if (options.spreadsheet.isEmpty()) IncreaseListPrices(lote, options.increase);

    // Written after the increase, so the file holds the raised prices. A failed write sets exit
    // code 1 but does not return: the report is still printed.
    if (!options.out.isEmpty()) {
        try {
            WriteListFile(options.out, lote.csDados.Items());
        } catch (const std::exception& error) {
            result.exitCode = 1;
            result.error = ExceptionMessage(error);
        }
    }
    result.output = Report(lote, prompts);
    return result;
}

// The message goes to stderr and the JSON to stdout, so the output can be piped to another program
// even when the run fails part-way.
int BatchMain(const QStringList& args) {
    const BatchResult result = RunBatch(args);
    if (!result.error.isEmpty())
        std::fprintf(stderr, "quiravo: %s\n", result.error.toUtf8().constData());
    std::fwrite(result.output.constData(), 1, result.output.size(), stdout);
    return result.exitCode;
}

}  // namespace quiravo
