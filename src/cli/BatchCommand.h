// quiravo batch: the batch list without its window, built as manual insertion or
// "Abrir" builds it, printed as JSON and optionally written as a list file.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace quiravo {

struct BatchResult {
    int exitCode = 0;   // 0 built, 1 a list file could not be read or written, 2 bad options,
                        // 3 the database could not be reached or failed (a code that is not
                        // found is a box, not a failure)
    QByteArray output;  // the JSON object (empty for exit code 2)
    QString error;
};

// The run itself ("Executar" without the window): where, with which list and options.
struct BatchJobOptions {
    QString hostDir;
    QString store;
    QString userName;
    QList<qint64> codes;  // manual insertion, when list is empty
    QString list;         // a list file
    QString spreadsheet;  // "Importar Excel" of this file, with config (empty: the host's)
    QString config;
    bool noCalculation = false;         // "Não calcular"
    bool refuseNegativeProfit = false;  // "Permitir Lucro Negavito" unchecked
    bool keepPreviousPrices = false;    // "Guardar Preço Anterior"
    bool keepHigherP3P4 = false;        // "Considerar o maior valor (P3 / P4)"
    bool obeyMinimum = false;           // "Obedecer Valor Mínimo" (the import's)
    int increase = 0;                   // "Aumentar" N % (the import's)
    bool dryRun = false;                // every database left as it was
    bool yes = false;                   // the confirmation answered "yes"
    QString out;                        // the list file written at the end
    QString xlsx;                       // the result exported as "Salvar" does
};
// Exit code 0 when every item is "SIM", 1 when any is not or the run was refused or
// ended early, 2 for bad options.
BatchResult RunBatchJob(const BatchJobOptions& options);

class TFrmLote;

// "Importar Excel" as both batch commands run it: the column layout of the host folder (or
// `config`) taken as confirmed in its dialog, then the spreadsheet read into the list.
// Nothing when it was imported; otherwise the exit code and the message (the items read
// before an import error stay in the list).
struct ListProblem {
    int exitCode = 0;
    QString error;
};
std::optional<ListProblem> ImportSpreadsheetIntoList(TFrmLote& lote, const QString& hostDir,
                                                     const QString& config,
                                                     const QString& spreadsheet, bool obeyMinimum,
                                                     int increase);
// "Aumentar" N % and "Todos" on a typed or opened list (an import applies its own).
void IncreaseListPrices(TFrmLote& lote, int increase);

// args: the words after "batch". The password comes from ISC_PASSWORD only.
BatchResult RunBatch(const QStringList& args);
// The command line's entry: prints the result and returns the exit code.
int BatchMain(const QStringList& args);

}  // namespace quiravo
