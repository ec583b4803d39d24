/*
 * Writes one database row at a time. Each writer collects the sheet's cells and the loaded
 * product's facts afresh, has a statement built from them and the given prices, and runs it
 * through one shared routine. That routine throws an error the plan already carries before it
 * touches the connection, and adds the step's name to a failure while executing. The writers that
 * save a cost or an expense percentage lock the expense field before they read the sheet.
 */
#include "plugin/RowWriters.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

#include "core/AppError.h"
#include "core/Decimal.h"
#include "data/ProcessState.h"
#include "data/Statement.h"
#include "pricing/Margin.h"
#include "pricing/ProductClass.h"

namespace quiravo {
namespace {

// Text that is not a full day/month/year date, empty text included, gives an invalid QDateTime and
// no exception; a valid one is set to midnight.
QDateTime DateOf(const Control& date) {
    return QDateTime(QDate::fromString(date.text(), QStringLiteral("dd/MM/yyyy")), QTime(0, 0));
}

}  // namespace

QString GroupLabelOf(int code) {
    return ProductCode(code).WriteLabel();
}

SheetValues ReadSheetValues(const PricingSheet& s) {
    SheetValues v;
    for (int i = 0; i < 6; ++i) v.calculated[i] = s.Read(*s.calculated[i]);
    for (int i = 0; i < 4; ++i) {
        v.current[i] = s.Read(*s.current[i]);
        v.outOfState[i] = s.Read(*s.outOfState[i]);
    }
    v.eCusto = s.Read(s.eCusto);
    v.eLucro = s.Read(s.eLucro);
    v.eCAT = s.Read(s.eCAT);
    v.eFilial = s.Read(s.eFilial);
    v.eValorFabrica = s.Read(s.eValorFabrica);
    v.eDolarEntrada = s.Read(s.eDolarEntrada);
    v.eDolarEntradaCalculado = s.Read(s.eDolarEntradaCalculado);
    v.eNF = s.Read(s.eNF);
    v.ePedido = s.Read(s.ePedido);
    v.eIPI_Entrada = s.Read(s.eIPI_Entrada);
    v.eFrete = s.Read(s.eFrete);
    v.eICMS_Entrada = s.Read(s.eICMS_Entrada);
    v.eSubstituicao = s.Read(s.eSubstituicao);
    v.ePIS_Entrada = s.Read(s.ePIS_Entrada);
    v.eCofins_Entrada = s.Read(s.eCofins_Entrada);
    v.vIPI_Entrada = s.Read(s.vIPI_Entrada);
    v.vFrete = s.Read(s.vFrete);
    v.vICMS_Entrada = s.Read(s.vICMS_Entrada);
    v.eICMS_Saida = s.Read(s.eICMS_Saida);
    v.eIPI_Saida = s.Read(s.eIPI_Saida);
    v.vPIS_Saida = s.Read(s.vPIS_Saida);
    v.vCofins_Saida = s.Read(s.vCofins_Saida);
    v.vICMS_Saida = s.Read(s.vICMS_Saida);
    v.vPIS_Entrada = s.Read(s.vPIS_Entrada);
    v.vCofins_Entrada = s.Read(s.vCofins_Entrada);
    v.vIPI_Saida = s.Read(s.vIPI_Saida);
    v.vSubstituicao = s.Read(s.vSubstituicao);
    v.ePIS_Saida = s.Read(s.ePIS_Saida);
    v.eCofins_Saida = s.Read(s.eCofins_Saida);
    v.eIRPJ = s.Read(s.eIRPJ);
    v.eCSLL = s.Read(s.eCSLL);
    v.ePREVIDENCIA = s.Read(s.ePREVIDENCIA);
    v.entryDate = DateOf(s.eDataEntrada);
    // The four quotes are read even while eDolar is hidden, so this flag has to travel with them
    // for the statement makers to tell the two cases apart.
    v.quotesVisible = s.eDolar.visible();
    // The two lists run in parallel: entry i of rates and entry i of dates land in the same quote,
    // so a change of order in one must be made in the other.
    const Control* rates[] = {&s.eDolarNegociado, &s.eDolarCalculado, &s.eDolarPago,
                              &s.eDolarRecalculado};
    const Control* dates[] = {&s.eDtDolarNegociado, &s.eDtDolarCalculado, &s.eDtDolarPago,
                              &s.eDtDolarRecalculado};
    for (int i = 0; i < 4; ++i) {
        v.quotes[i] = s.Read(*rates[i]);
        v.quoteDates[i] = DateOf(*dates[i]);
    }
    return v;
}

void RunPlannedStatement(Connection& connection, const PlannedStatement& planned) {
    if (!planned.error.isEmpty()) throw AppError(planned.error);
    Statement statement(connection, planned.sql);
    // An invalid value leaves its column unbound.
    for (const auto& [column, value] : planned.values)
        if (value.isValid()) statement.Bind(column, value);
    // Only the execution is wrapped: an error raised while binding passes on without the step's
    // name.
    try {
        statement.Execute();
    } catch (const DatabaseError& error) {
        // Which of the save's statements failed: "gravando Calculo 1000001: <the server's text>".
        throw DatabaseError(planned.step + QStringLiteral(": ") + error.message());
    }
}

// Built anew on each call, so every row carries the cells as they stand at that moment and its own
// time in now; two rows of one save can differ slightly there.
RowInputs RowWriters::Inputs() const {
    const ProcessState& process = Process();
    RowInputs in;
    in.sheet = ReadSheetValues(c_.sheet);
    in.product = {c_.product.nome, c_.product.classe, c_.product.line, c_.product.kinds,
                  c_.referenceLabel.text()};
    in.userName = c_.userName;
    in.batchCalculation = process.BatchCalculation;
    in.batchFileName = process.BatchFileName;
    in.now = QDateTime::currentDateTime();
    return in;
}

// The statement is dereferenced without a test, so this relies on a nonzero code always yielding
// one.
void RowWriters::WriteProductPrices(int code, const Quantities& q, const Prices6& p,
                                    long double cost) {
    if (code == 0) return;  // no Produtos row has it: nothing to send
    c_.sheet.LockField(c_.sheet.eDespesas);
    RunPlannedStatement(c_.connection, *ProductPricesStatement(Inputs(), code, q, p, cost));
}

void RowWriters::WriteCalculationRecord(int code, const QString& group, const Prices6& p,
                                        long double cost) {
    if (code == 0) return;
    c_.sheet.LockField(c_.sheet.eDespesas);
    RunPlannedStatement(c_.connection, *CalculationRecordStatement(Inputs(), code, group, p, cost));
}

// Unlike the two writers above, this one has no early return for code 0 and does not lock
// eDespesas.
void RowWriters::WritePromotionRow(int code, const Quantities& q, const Prices4& p,
                                   const QString& group) {
    RunPlannedStatement(c_.connection, PromotionRowStatement(Inputs(), code, q, p, group));
}

long double RowWriters::ExpensePercentForGroup(const QString& group) {
    c_.sheet.LockField(c_.sheet.eDespesas);
    // The quiravo:: prefix is needed: inside the class the bare name finds this member, which
    // hides the free function.
    return quiravo::ExpensePercentForGroup(group, c_.sheet.product.kinds);
}

long double RowWriters::PromotionCostForPrice(const QString& group, long double price) {
    c_.sheet.LockField(c_.sheet.eDespesas);
    return quiravo::PromotionCostForPrice(group, price, ReadSheetValues(c_.sheet),
                                          c_.sheet.product.kinds);
}

// With the box unchecked the prices pass without a comparison. Otherwise a refusal is both shown
// and returned as false, so the caller need not explain it again.
bool RowWriters::CheckMinimumPrices(const QString& label, long double p1, long double p2,
                                    long double p3, long double p4) {
    if (!c_.minimumPriceBox.checked()) return true;
    const auto refusal = MinimumPriceRefusal(label, {p1, p2, p3, p4}, c_.product.minimumCash,
                                             c_.product.minimumOthers);
    if (refusal) c_.prompts.Message(*refusal, MessageIcon::Warning);
    return !refusal;
}

void RowWriters::PropagateCat(int referenceCode, long double value) {
    // No statement means there is nothing to write for this code, and the call ends quietly.
    if (const auto statement = PropagateCatStatement(referenceCode, value))
        RunPlannedStatement(c_.connection, *statement);
}

}  // namespace quiravo
