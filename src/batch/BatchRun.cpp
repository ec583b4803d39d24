/*
 * Holds the rules and texts around a batch run: which inputs an item brings, which prices apply to
 * it, why it was left undone, and how the outcome is told to the user. The functions read a
 * BatchList row or a BatchRunResult, change neither and keep no state between calls. Empty number
 * fields read as 0 through BatchList::Number, so the price rules treat 0 as "not given"; where 0
 * is a value of its own, null is tested first. Results are matched to items by row, so the list
 * must still be in the order it had during the run.
 */
#include "batch/BatchRun.h"

#include "batch/TFrmLote.h"
#include "core/Decimal.h"

namespace quiravo {

// The check boxes are read once into a plain value, so a box clicked later does not alter options
// already taken.
BatchOptions ReadBatchOptions(const TFrmLote& lote) {
    BatchOptions options;
    options.noCalculation = lote.eNaoCalcular.checked();
    options.savePreviousPrices = lote.eSalvarPrecos.checked();
    options.allowNegativeProfit = lote.eLucroNegativo.checked();
    options.keepHigherP3P4 = lote.eMaiorValor.checked();
    options.obeyMinimum = lote.eValorMinimo.checked();
    return options;
}

QString BatchConfirmationText(int count, bool noCalculation) {
    return noCalculation
               ? QStringLiteral("Deseja apena atualizar os preços de todos os %1 itens?").arg(count)
               : QStringLiteral("Deseja calcular todos os %1 itens?").arg(count);
}

QString CalculatingText(int code, int position, int count) {
    return QStringLiteral("Calculando o código %1 registro %2/%3")
        .arg(code)
        .arg(position)
        .arg(count);
}

QString DefiningText(int code, int position, int count) {
    return QStringLiteral("Definindo preços para o código %1 registro %2/%3")
        .arg(code)
        .arg(position)
        .arg(count);
}

// Slot i holds Flag i+1, which relies on Flag1 to Flag5 being consecutive in the Field enum. Flag6
// is an integer field and is turned into text so that the six can be handled alike; a null gives
// an empty text, a 0 gives "0".
std::array<QString, 6> ItemFlags(const BatchList& list, int row) {
    std::array<QString, 6> flags;
    for (int i = 0; i < 5; ++i) flags[i] = list.String(row, Flag1 + i);
    const QVariant flag6 = list.Value(row, Flag6);
    flags[5] = flag6.isNull() ? QString() : QString::number(flag6.toInt());
    return flags;
}

// The "-" stands for a missing value, and FlagsGiven compares against the same text, so the two
// have to change together.
QString AbcOf(const BatchList& list, int row) {
    const QVariant abc = list.Value(row, ABC);
    return abc.isNull() ? QStringLiteral("-") : abc.toString();
}

QString RemarkOf(const BatchList& list, int row) {
    const QVariant remark = list.Value(row, Obs);
    return remark.isNull() ? QStringLiteral("-") : remark.toString();
}

// One filled flag is enough, and so is an ABC other than "-". A Flag6 of 0 counts as given, since
// its text is "0".
bool FlagsGiven(const BatchList& list, int row) {
    for (const QString& flag : ItemFlags(list, row))
        if (!flag.isEmpty()) return true;
    return AbcOf(list, row) != QLatin1String("-");
}

// Empty flags are skipped and the first bad one ends the search, so a single problem is reported
// at a time. Blanks around a number are accepted, but a flag of blanks alone is not a number. The
// message counts from 1, as the field names do.
QString FlagsProblem(const BatchList& list, int row) {
    const std::array<QString, 6> flags = ItemFlags(list, row);
    for (int i = 0; i < 6; ++i) {
        if (flags[i].isEmpty()) continue;
        bool ok = false;
        flags[i].trimmed().toInt(&ok);
        if (!ok)
            return QStringLiteral("Flag %1 \"%2\" não é um número inteiro")
                .arg(i + 1)
                .arg(flags[i]);
    }
    return QString();
}

// A remark in Obs is enough by itself, even with the three purchase fields empty.
bool PurchaseFlagsGiven(const BatchList& list, int row) {
    for (int field : {Compras1, Compras2, Compras3})
        if (!list.String(row, field).isEmpty()) return true;
    return RemarkOf(list, row) != QLatin1String("-");
}

// Reads plain digits, the form in which ListQuantity keeps them; an empty or unreadable text gives
// 0.
int QuantityOf(const QString& text) {
    bool ok = false;
    const int quantity = text.toInt(&ok);
    return ok ? quantity : 0;
}

// Looks for anything other than 0, so a negative new price also counts as present here, whereas
// DefinedPrices uses a new price only when it is above 0.
bool NoNewPrices(const BatchList& list, int row) {
    for (int i = 0; i < 6; ++i)
        if (list.Number(row, NovoPreco1 + i) != 0) return false;
    return true;
}

bool IsCalculationRule(const BatchList& list, int row) {
    // An empty rule (an item typed in by hand) reads 0, as every empty number of the list.
    return list.Number(row, RegraPrecoCalculo) == 0;
}

std::optional<int> OriginToUpdate(const BatchList& list, int row) {
    const QVariant origin = list.Value(row, Origem);
    // Null has to be caught before toInt, which would turn it into 0, an origin within the
    // accepted range.
    if (origin.isNull()) return std::nullopt;
    const int code = static_cast<int>(list.Number(row, Codigo));
    const int value = origin.toInt();
    // An item without a code reads 0 and falls out here as well. Both ranges include their ends:
    // codes 1000000 to 4999999, origins 0 to 8.
    if (code < 1000000 || code > 4999999 || value < 0 || value > 8) return std::nullopt;
    return value;
}

QStringList QuantityFieldsOf(int code) {
    // The integer division leaves the millions digit of a seven-digit code: 7012345 gives 7 and so
    // four field names. A code outside 5 to 8 million has no quantity fields and gets an empty
    // list.
    switch (code / 1000000) {
        case 5:
            return {QStringLiteral("eQde501"), QStringLiteral("eQde502"),
                    QStringLiteral("eQde503")};
        case 6:
            return {QStringLiteral("eQde60")};
        case 7:
            return {QStringLiteral("eQde701"), QStringLiteral("eQde702"), QStringLiteral("eQde703"),
                    QStringLiteral("eQde704")};
        case 8:
            return {QStringLiteral("eQde80")};
        default:
            return {};
    }
}

// All six prices or none: a new price above 0 wins, otherwise the item's present price of the same
// number stands in. With NovoPreco2 empty and Preco2 at 55, price 2 is 55; if Preco2 were empty
// too, the whole result would be nothing, so a caller never gets a partial set.
std::optional<std::array<long double, 6>> DefinedPrices(const BatchList& list, int row) {
    std::array<long double, 6> prices{};
    for (int i = 0; i < 6; ++i) {
        const long double given = list.Number(row, NovoPreco1 + i);
        prices[i] = given > 0 ? given : static_cast<long double>(list.Number(row, Preco1 + i));
        // Written as a negation so that a NaN, for which every comparison is false, is turned away
        // too.
        if (!(prices[i] > 0)) return std::nullopt;
    }
    return prices;
}

namespace {

// The first new price of the item below its minimum (price 1 against PrecoMinimo, the
// others against PrecoMinimo2), as "Preço 2 abaixo do mínimo: 1,00 < 71,90".
QString BelowMinimum(const BatchList& list, int row) {
    for (int i = 0; i < 6; ++i) {
        const double price = list.Number(row, NovoPreco1 + i);
        const double minimum = list.Number(row, i == 0 ? PrecoMinimo : PrecoMinimo2);
        // A price of 0 means none was given and is passed over. An empty minimum reads 0, so no
        // price falls below it, and a price equal to its minimum is accepted.
        if (price > 0 && price < minimum)
            return QStringLiteral("Preço %1 abaixo do mínimo: %2 < %3")
                .arg(i + 1)
                .arg(FormatDecimal(price, 2, true), FormatDecimal(minimum, 2, true));
    }
    return QString();
}

}  // namespace

// Tries the reasons from the most specific to the least: the item's own price below its minimum,
// then such a price in another item of the same CodRef, then a general text. The first match in
// list order is the one named.
QString MarkedNotDoneReason(const BatchList& list, int row) {
    if (const QString own = BelowMinimum(list, row); !own.isEmpty()) return own;
    const QVariant reference = list.Value(row, CodRef);
    for (int other = 0; other < list.Count(); ++other) {
        // An item without a CodRef matches no other; otherwise the items lacking one would pass
        // for the same sheet line. The other item must itself be marked "NÃO" to be given as the
        // cause.
        if (other == row || reference.isNull() || list.Value(other, CodRef) != reference ||
            list.String(other, Calculado) != kCalculatedNo)
            continue;
        if (const QString below = BelowMinimum(list, other); !below.isEmpty())
            return QStringLiteral("Mesma linha da planilha que o código %1 (%2)")
                .arg(list.Text(other, Codigo), below);
    }
    return QStringLiteral("Já marcado \"NÃO\" na lista");
}

// A run that started on an empty list counts as done, as there is no item to say otherwise. One
// refused or unreached item is enough for false.
bool BatchRunResult::AllDone() const {
    if (!started || stopped || failed) return false;
    for (const ItemResult& item : items)
        if (item.outcome != ItemOutcome::Done) return false;
    return true;
}

// One note per row, empty for an item with nothing to tell. Unreached items get a note just when
// the run began and was then cut short.
std::vector<QString> BatchResultNotes(const BatchRunResult& result) {
    std::vector<QString> notes(result.items.size());
    bool any = false;
    for (std::size_t row = 0; row < result.items.size(); ++row) {
        const ItemResult& item = result.items[row];
        if (item.outcome == ItemOutcome::Refused)
            notes[row] = item.reason;
        else if (item.outcome == ItemOutcome::NotReached && result.started &&
                 (result.stopped || result.failed))
            notes[row] = item.reason.isEmpty() ? QStringLiteral("Não alcançado")
                                               : QStringLiteral("Não alcançado: ") + item.reason;
        any = any || !notes[row].isEmpty();
    }
    // With no note at all the vector comes back empty, not full of empty texts, so a caller must
    // check its size before using a row as index.
    if (!any) notes.clear();
    return notes;
}

// Builds up to two parts, the refused items and the interruption, with a blank line between them
// when both are there. A run with neither gives an empty text.
QString BatchSummaryText(const BatchList& list, const BatchRunResult& result) {
    QStringList lines;
    QStringList refused;
    // Bounded by both sizes, so a list and a result of different lengths are not read past their
    // ends.
    for (int row = 0; row < static_cast<int>(result.items.size()) && row < list.Count(); ++row)
        if (result.items[row].outcome == ItemOutcome::Refused)
            refused << QStringLiteral("%1 - %2").arg(list.Text(row, Codigo),
                                                     result.items[row].reason);
    if (!refused.isEmpty()) {
        lines << QStringLiteral("Itens não calculados:");
        lines << refused;
    }
    if (result.stopped || result.failed) {
        int notReached = 0;
        for (const ItemResult& item : result.items)
            notReached += item.outcome == ItemOutcome::NotReached ? 1 : 0;
        if (!lines.isEmpty()) lines << QString();
        // endedAt counts from 0 and the text from 1: an endedAt of 4 in a list of ten reads
        // "5/10". If both marks are set, the user's stop decides the sentence, and the error text
        // still follows it.
        const int position = result.endedAt + 1;
        lines << (result.stopped
                      ? QStringLiteral(
                            "Cálculo em lote interrompido pelo usuário no registro %1/%2.")
                      : QStringLiteral("Cálculo em lote interrompido por erro no registro %1/%2."))
                     .arg(position)
                     .arg(list.Count());
        if (result.failed && !result.error.isEmpty()) lines << result.error;
        // The code is looked up only when the position lies within the list; an endedAt of -1
        // gives position 0 and leaves the code empty.
        lines << QStringLiteral(
                     "%1 itens não foram alcançados (a partir do código %2): "
                     "ficaram sem \"SIM\"/\"NÃO\" na lista.")
                     .arg(notReached)
                     .arg(position >= 1 && position <= list.Count()
                              ? list.Text(position - 1, Codigo)
                              : QString());
    }
    // Lines are parted by a bare carriage return, so whatever shows or splits this text has to
    // break at '\r', not '\n'.
    return lines.join(QLatin1Char('\r'));
}

}  // namespace quiravo
