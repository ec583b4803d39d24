// quiravo batch without --import-only: the list built as the list window builds it, its
// options set as the check boxes, then the run of "Executar" through the same window
// behaviour, printed as JSON with every statement it wrote.
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>

#include "batch/ListExport.h"
#include "batch/ListFile.h"
#include "batch/TFrmLote.h"
#include "cli/BatchCommand.h"
#include "cli/Json.h"
#include "core/AppError.h"
#include "core/RecordingPrompts.h"
#include "data/ProcessState.h"
#include "data/StoreRegistry.h"
#include "plugin/TFormPrincipal.h"

namespace quiravo {
namespace {

// The boxes recorded as the other commands record them, and one progress line per item
// on standard error.
class RunPrompts : public RecordingPrompts {
  public:
    using RecordingPrompts::RecordingPrompts;
    // Writes the text as UTF-8 and leaves position unused, since the text alone makes the progress
    // line. The fixed false gives the caller the same answer for each item.
    bool Step(int position, const QString& text) override {
        (void)position;
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        return false;
    }
};

QString OutcomeName(ItemOutcome outcome) {
    switch (outcome) {
        case ItemOutcome::NotReached:
            return QStringLiteral("not_reached");
        case ItemOutcome::Done:
            return QStringLiteral("done");
        case ItemOutcome::NotDone:
            return QStringLiteral("not_done");
        case ItemOutcome::Refused:
            return QStringLiteral("refused");
    }
    // Reached by a value outside the four cases above, which then shows as an empty outcome in the
    // JSON.
    return QString();
}

// A written statement as quiravo price prints it: its table, the code it is keyed on,
// the bound values and the text.
QJsonObject StatementJson(const QString& sql, const QList<std::pair<QString, QVariant>>& binds) {
    // The optional part takes in "or insert into", so "update or insert into PRECOS" captures
    // PRECOS and not the word "or". The first match in the text wins: "insert into A select x from
    // B" gives A.
    static const QRegularExpression table(
        QStringLiteral(R"((?:update(?: or insert into)?|into|from)\s+(\w+))"),
        QRegularExpression::CaseInsensitiveOption);
    QJsonObject values;
    // Undefined stands for "no key column seen yet", which the loop can tell apart from a key that
    // was bound.
    QJsonValue key(QJsonValue::Undefined);
    for (const auto& [column, value] : binds) {
        values.insert(column, QJsonValue::fromVariant(value));
        const bool keyColumn =
            column.compare(QLatin1String("codigo"), Qt::CaseInsensitive) == 0 ||
            column.compare(QLatin1String("produto"), Qt::CaseInsensitive) == 0 ||
            column.compare(QLatin1String("codigo_promocional"), Qt::CaseInsensitive) == 0;
        // The first key column in bind order is kept: codigo 5 followed by produto 9 gives the key
        // 5.
        if (keyColumn && key.isUndefined()) key = QJsonValue::fromVariant(value);
    }
    // Inserting Undefined into a QJsonObject drops the member, so a statement without a key column
    // gets an explicit null and "key" stays present.
    if (key.isUndefined()) key = QJsonValue();
    return QJsonObject{{"table", table.match(sql).captured(1)},
                       {"key", key},
                       {"values", values},
                       {"sql", sql.simplified()}};
}

// True as soon as one of the six new prices of one item differs from zero. The fields are reached
// by counting up from NovoPreco1, so the six must stay next to each other in the field order. A
// null field converts to 0 and counts as no price.
bool HasNewPrices(const std::vector<ListItem>& items) {
    for (const ListItem& item : items)
        for (int i = 0; i < 6; ++i)
            if (item[NovoPreco1 + i].toDouble() != 0) return true;
    return false;
}

}  // namespace

// Runs in fixed stages: configuration, window, list, options, run, report. Exit code 2 means no
// configuration and 3 that the start failed. Code 1 covers a window that did not open, a user who
// may not save, a list that did not open and a run not fully done. A failed spreadsheet import
// brings its own code.
BatchResult RunBatchJob(const BatchJobOptions& options) {
    BatchResult result;
    ProcessState& process = Process();
    if (!ReadStoreConfig(options.hostDir, process)) {
        result.exitCode = 2;
        result.error = QStringLiteral("não há dbconfig.ini em %1").arg(options.hostDir);
        return result;
    }
    // A dry run leaves the user's list file alone unless --out names one.
    QTemporaryDir scratch;
    // The scratch directory lives until the function returns, so the dry run's list file can still
    // be read back near the end; it is deleted with the directory afterwards.
    QString listFile = options.out;
    if (listFile.isEmpty())
        listFile = options.dryRun ? scratch.filePath(QStringLiteral("CalcTemp.xml"))
                                  : HostEnvironment::ForThisProcess().ListFilePath();
    // The window writes its list through this environment and the result is read back from
    // listFile below, so both must name the same path.
    const HostEnvironment environment(options.hostDir, listFile);

    RunPrompts prompts(true, options.yes);
    TFormPrincipal window(environment, prompts);
    window.FormCreate();
    try {
        // Starts on the head store's database whatever store was asked for; the store itself is
        // chosen afterwards through eLojas. The path comes from the process state, so
        // ReadStoreConfig has to come first.
        window.Start(QStringLiteral("quiravo"), 0,
                     process.DatabasePathOfStore(QString::fromLatin1(kHeadStore)), options.userName,
                     qEnvironmentVariable("ISC_PASSWORD"));
    } catch (const std::exception& error) {
        result.exitCode = 3;  // the chain cannot be reached
        result.error = ExceptionMessage(error);
        return result;
    }
    // Set by the last step inside Run, so it stays false when an exception leaves the lambda early
    // and Run deals with it.
    bool opened = false;
    window.Run([&] {
        window.FormActivate();
        window.Form().SetFocus(&window.eLojas);
        window.eLojas.setItemIndex(window.eLojas.items().indexOf(options.store));
        window.eLojas.click();
        window.Form().SetFocus(&window.eCodigo);
        opened = true;
    });
    // Captures prompts and window by reference, so a report holds the boxes recorded up to the
    // moment it is called. A null run means nothing was run: "results" is empty and "stopped" and
    // "failed" are left out.
    auto report = [&](const std::vector<ListItem>& items, const QJsonArray& statements,
                      const BatchRunResult* run) {
        QJsonArray outcomes;
        if (run)
            for (const ItemResult& item : run->items)
                outcomes.append(
                    QJsonObject{{"outcome", OutcomeName(item.outcome)}, {"reason", item.reason}});
        QJsonObject out{{"store", window.eLojas.text()},   {"dry_run", options.dryRun},
                        {"items", ListItemsToJson(items)}, {"results", outcomes},
                        {"statements", statements},        {"prompts", PromptsToJson(prompts)}};
        if (run) {
            out.insert("stopped", run->stopped);
            out.insert("failed", run->failed);
            if (run->failed) out.insert("error", run->error);
        }
        return QJsonDocument(out).toJson(QJsonDocument::Indented);
    };
    if (!opened) {
        result.exitCode = 1;
        result.error = prompts.messages.isEmpty() ? QStringLiteral("a janela não abriu")
                                                  : prompts.messages.last();
        result.output = report({}, {}, nullptr);
        return result;
    }
    // Ends before the list window is made, so no spreadsheet is imported and no list is built for
    // a user who may not save.
    if (!window.CanSave) {
        result.exitCode = 1;
        result.error = QStringLiteral("o usuário %1 não pode gravar cálculos (PERMISSAO_CALCULO)")
                           .arg(options.userName);
        result.output = report({}, {}, nullptr);
        return result;
    }

    // The list window, filled as the clerk fills it.
    TFrmLote lote(environment, prompts, window.AIBKWT());
    lote.FormCreate();
    lote.BatchStoreName = BatchStoreNameFor(window.eLojas.text());
    // These flags belong to the whole process and are reset before the list is built. A list made
    // from codes keeps ListHasPrices false unless an increase gives it prices.
    process.ListHasPrices = false;
    process.RunRequested = false;
    // The three sources exclude each other in this order: a spreadsheet wins over a saved list,
    // and a saved list over typed codes.
    if (!options.spreadsheet.isEmpty()) {
        if (const auto problem = ImportSpreadsheetIntoList(lote, options.hostDir, options.config,
                                                           options.spreadsheet, options.obeyMinimum,
                                                           options.increase)) {
            result.exitCode = problem->exitCode;
            result.error = problem->error;
            if (problem->exitCode != 2) result.output = report(lote.csDados.Items(), {}, nullptr);
            return result;
        }
    } else if (options.list.isEmpty()) {
        lote.Run([&] { lote.Button8Click(); });
        // Each code is entered with its own Enter key and its own Run, so leaving one early does
        // not skip the codes after it.
        for (qint64 code : options.codes) {
            lote.Run([&] {
                lote.eCodigo.setText(QString::number(code));
                KeyPress enter{Key::Enter, QStringLiteral("\r")};
                lote.eCodigo.onKeyPress(enter);
            });
        }
    } else {
        if (!lote.OpenListFile(options.list)) {
            result.exitCode = 1;
            result.output = report(lote.csDados.Items(), {}, nullptr);
            return result;
        }
        // A saved list runs with its prices when it carries any.
        process.ListHasPrices = HasNewPrices(lote.csDados.Items());
    }
    // The spreadsheet import was already given the increase, so it is left out here; otherwise the
    // same prices would be raised twice. The flag is worked out again because the increase may
    // fill new prices.
    if (options.spreadsheet.isEmpty() && options.increase != 0) {
        IncreaseListPrices(lote, options.increase);
        process.ListHasPrices = HasNewPrices(lote.csDados.Items());
    }
    lote.eNaoCalcular.setCheckedSilently(options.noCalculation);
    // The box has the opposite sense of the option: refusing negative profit means leaving it
    // unchecked.
    lote.eLucroNegativo.setCheckedSilently(!options.refuseNegativeProfit);
    lote.eSalvarPrecos.setCheckedSilently(options.keepPreviousPrices);
    lote.eMaiorValor.setCheckedSilently(options.keepHigherP3P4);

    QJsonArray statements;
    // Installed after the list is built, so reads and writes made while filling it are not
    // reported. It refers to the local array and must be taken off again before the function
    // returns. Selects are skipped, which leaves the statements that change data.
    window.AIBKWT().statementRan = [&](const QString& sql,
                                       const QList<std::pair<QString, QVariant>>& binds) {
        if (sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive)) return;
        statements.append(StatementJson(sql, binds));
    };
    // The trial encloses the run and nothing else; the callback still collects its statements, so
    // a dry run reports them too.
    if (options.dryRun) window.AIBKWT().BeginTrial();
    process.RunRequested = true;
    // Filled inside Run: if the lambda is left by an exception, run keeps its default values and
    // is reported with them.
    BatchRunResult run;
    window.Run([&] { run = window.Batch.RunBatchList(lote); });
    if (options.dryRun) window.AIBKWT().EndTrial();
    window.AIBKWT().statementRan = nullptr;

    // The result as the result window shows it: read back from the list file.
    std::vector<ListItem> items = lote.csDados.Items();
    if (run.started) {
        try {
            items = ReadListFile(listFile);
        } catch (const std::exception& error) {
            result.error = ExceptionMessage(error);
        }
    }
    if (!options.xlsx.isEmpty() && run.started) {
        // A second list window holds the items read back, so the export leaves lote as it is. The
        // columns are hidden before ExportList because FieldVisible decides what goes into the
        // sheet.
        TFrmLote shown(environment, prompts, window.AIBKWT());
        shown.OcultarColunas(process.ListHasPrices);
        shown.csDados.Replace(items);
        try {
            ExportList(shown.csDados, shown.FieldVisible, SpreadsheetFileName(options.xlsx));
        } catch (const std::exception& error) {
            result.error = QStringLiteral("Erro ao salvar o arquivo: ") + ExceptionMessage(error);
            // Set before report is called, so the JSON shows "failed" as true although the run
            // itself had finished.
            run.failed = true;
        }
    }
    result.output = report(items, statements, &run);
    result.exitCode = run.AllDone() ? 0 : 1;
    return result;
}

}  // namespace quiravo
