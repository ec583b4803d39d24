// The automatic batch run's rules for one list item, free of the windows: what the
// item asks to be written, the prices it defines, the options read from the list
// window, and what became of each item.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

#include "batch/BatchList.h"

namespace quiravo {

class TFrmLote;

// The list window's check boxes, read once when it has closed.
struct BatchOptions {
    bool noCalculation = false;       // "Não calcular": price-definition mode
    bool savePreviousPrices = false;  // "Guardar Preço Anterior"
    bool allowNegativeProfit = true;  // "Permitir Lucro Negavito"
    bool keepHigherP3P4 = false;      // "Considerar o maior valor (P3 / P4)"
    bool obeyMinimum = false;         // "Obedecer Valor Mínimo" (the import's)
};
BatchOptions ReadBatchOptions(const TFrmLote& lote);

// "Deseja calcular todos os N itens?" or, for price-definition mode, the other text.
QString BatchConfirmationText(int count, bool noCalculation);

// The status line of an item in either mode ("Calculando o código ... registro i/n").
QString CalculatingText(int code, int position, int count);
QString DefiningText(int code, int position, int count);

// Step by step what an item asks for.
// Flags 1 to 6 as text (flag 6 is an integer field: empty when null).
std::array<QString, 6> ItemFlags(const BatchList& list, int row);
// The ABC letter and the purchase remark as the writers take them: "-" (not given) also
// for an item that never had one (manual insertion leaves both unset), so that such an
// item does not wipe the product's class or remark.
QString AbcOf(const BatchList& list, int row);
QString RemarkOf(const BatchList& list, int row);
// Any flag given, or an ABC letter other than "-".
bool FlagsGiven(const BatchList& list, int row);
// The product flags are whole numbers in the database: the first given flag that is
// not one, as a message ("Flag 1 \"X\" não é um número inteiro"); empty when all are.
QString FlagsProblem(const BatchList& list, int row);
// Any purchase flag given, or a remark other than "-".
bool PurchaseFlagsGiven(const BatchList& list, int row);
// The minimum quantity: the text as a whole number, 0 when it is not one.
int QuantityOf(const QString& text);
// NovoPreco1 .. NovoPreco6 all exactly 0.
bool NoNewPrices(const BatchList& list, int row);
// RegraPrecoCalculo 0 (also when empty): only price 1 is given, the rest follows from it.
bool IsCalculationRule(const BatchList& list, int row);
// The fiscal origin to write for the item: origins 0 to 8 of reference codes only.
std::optional<int> OriginToUpdate(const BatchList& list, int row);
// The quantity fields of the main window's promotion-group panel that take the item's
// Quantidade: by the code's group (none for reference codes).
QStringList QuantityFieldsOf(int code);
// Price-definition mode, rule other than 0: each new price, or the current one where
// none is given; nothing when any of the six is still not above 0.
std::optional<std::array<long double, 6>> DefinedPrices(const BatchList& list, int row);

// Why an item comes to the run already marked "NÃO", for the result window: a new price
// below the product's minimum ("Obedecer Valor Mínimo" at the import), another product of
// the same spreadsheet row refused so, or a mark left from an earlier run.
QString MarkedNotDoneReason(const BatchList& list, int row);

// What became of an item.
enum class ItemOutcome {
    NotReached,  // the run ended before it (stopped by the user, or a database error)
    Done,        // "SIM"
    NotDone,     // "NÃO" by the run's own rules
    Refused,     // "NÃO": the user may not price it, or the product was not found
};
struct ItemResult {
    ItemOutcome outcome = ItemOutcome::NotReached;
    QString reason;  // for a refused item; for the item an error ended the run on, the error
};

struct BatchRunResult {
    std::vector<ItemResult> items;
    bool started = false;  // the items were worked through (steps 7 on)
    bool stopped = false;  // the user stopped it between items
    bool failed = false;   // a database error ended it
    int endedAt = -1;      // the row it stopped or failed at
    QString error;
    // Every item "SIM", and the run reached the end.
    bool AllDone() const;
};

// The result window's remark per item: the reason of a refused item, "Não alcançado"
// for an item the run did not reach (with the error for the one it ended on). Empty when
// no item needs one.
std::vector<QString> BatchResultNotes(const BatchRunResult& result);

// The message shown before the result window when anything needs a word: the items
// refused and why, and where the run ended early. Empty when there is nothing to say.
QString BatchSummaryText(const BatchList& list, const BatchRunResult& result);

}  // namespace quiravo
