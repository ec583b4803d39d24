/*
 * Turns a product's order lines into monthly chart figures. The server sums the lines into groups,
 * and MonthlyFigures then folds those groups into twelve month slots in memory. ReadSalesChart
 * joins the two steps and adds the price and calculation dates, each read by a statement of its
 * own. The sales are selected by reference while price and dates are selected by code, so the
 * months may cover several codes and the price just one.
 */
#include "data/SalesReads.h"

#include "core/Decimal.h"
#include "data/Statement.h"

namespace quiravo {

std::vector<SaleRow> ReadSalesRows(Connection& connection, int reference,
                                   const std::optional<QDate>& from, const QDate& to) {
    // Without `from` the text names neither :Desde nor :Ate, so `to` is ignored and the range has
    // no upper end.
    const QString window = from ? QStringLiteral("m.data >= :Desde and m.data <= :Ate")
                                : QStringLiteral("m.data >= current_date - 366");
    // The group by goes by position: the first five columns are the keys, so a column added among
    // them shifts the grouping.
    Statement statement(
        connection,
        QStringLiteral("select m.data, p.codigo, (current_date - m.data) as dias, "
                       "m.tipo_pedido as tipo, "
                       "p.tipo_pagamento as pag, sum(p.quantidade) as quant, "
                       "sum(p.quantidade * p.valor_unitario) as vendas, "
                       "sum(p.quantidade * (p.valor_unitario - p.custo)) as lucro "
                       "from pedidos_mestre m join pedidos_produtos p on p.cod_pedido = m.pedido "
                       "where ") +
            window + QStringLiteral(" and p.codigo_referencia = :Codigo group by 1, 2, 3, 4, 5"));
    statement.Bind("Codigo", reference);
    if (from) statement.Bind("Desde", *from).Bind("Ate", to);
    std::vector<SaleRow> rows;
    for (const Record& row : statement.Select()) {
        SaleRow sale;
        sale.date = row.value("data").toDate();
        sale.code = row.value("codigo").toInt();
        sale.days = row.value("dias").toInt();
        // Trimmed because a fixed-width column comes padded with blanks; a null kind becomes empty
        // text and counts as a sale.
        sale.transfer = row.value("tipo").toString().trimmed() == QLatin1String("TRANSFERENCIA");
        sale.payment = row.value("pag").toInt();
        sale.quantity = row.value("quant").toDouble();
        sale.value = row.value("vendas").toDouble();
        sale.profit = row.value("lucro").toDouble();
        rows.push_back(sale);
    }
    return rows;
}

bool CountsInQuantityColumns(int code) {
    return code < 9000000;
}

QDate ChartWindowStart(const QDate& today) {
    const QDate first(today.year(), today.month(), 1);
    // Counted from the first of the month: for 2024-03-15 the start is 2023-04-01.
    return first.addMonths(-11);
}

std::vector<MonthFigure> MonthlyFigures(const std::vector<SaleRow>& rows, const QDate& today) {
    const QDate start = ChartWindowStart(today);
    std::vector<MonthFigure> months(12);
    for (int i = 0; i < 12; ++i) months[i].month = start.addMonths(i);
    for (const SaleRow& sale : rows) {
        // This check also keeps the index below within 0 to 11.
        if (!sale.date.isValid() || sale.date < start || sale.date > today) continue;
        // With a start of 2023-04-01, a sale on 2024-02-10 gives 12 + 2 - 4 = 10.
        const int index =
            (sale.date.year() - start.year()) * 12 + sale.date.month() - start.month();
        MonthFigure& month = months[index];
        month.value += sale.value;
        // The value was added above, so codes left out here still count in the month's sales
        // value.
        if (!CountsInQuantityColumns(sale.code)) continue;
        if (sale.transfer) {
            month.transfers += sale.quantity;
        } else {
            month.quantity += sale.quantity;
            // Kept apart from `value` so that transfers don't distort the average: 2 sold for 100
            // and 1 transferred for 40 give a value of 140 but an average of 50.
            month.quantityValue += sale.value;
        }
    }
    return months;
}

SalesChartData ReadSalesChart(Connection& connection, int code, int reference, const QDate& today) {
    SalesChartData chart;
    const QDate start = ChartWindowStart(today);
    chart.months = MonthlyFigures(ReadSalesRows(connection, reference, start, today), today);
    const Rows price = Statement(connection, QStringLiteral("select veldra1 from produtos "
                                                            "where codigo = :Codigo"))
                           .Bind("Codigo", code)
                           .Select();
    // A code without a product row leaves the price at 0.
    if (!price.empty()) chart.cashPrice = price[0].value(0).toDouble();
    // The upper end is the midnight after `today`, exclusive, so calculations made late today are
    // included.
    const Rows log =
        Statement(connection,
                  QStringLiteral("select data_hora from log_calculo where codigo = :Codigo and "
                                 "data_hora >= :Desde and data_hora < :Ate order by data_hora"))
            .Bind("Codigo", code)
            .Bind("Desde", QDateTime(start, QTime(0, 0)))
            .Bind("Ate", QDateTime(today.addDays(1), QTime(0, 0)))
            .Select();
    // Two calculations on one day give two equal dates.
    for (const Record& row : log) chart.calculations.push_back(row.value(0).toDateTime().date());
    return chart;
}

QString MonthFigureText(const MonthFigure& month) {
    QString text = month.month.toString(QStringLiteral("MM/yyyy")) + QStringLiteral(": ") +
                   FormatDecimal(month.quantity, 0, true) + QStringLiteral(" vendidos");
    // Without a quantity there is no average to show, so that part is left out.
    if (month.quantity != 0)
        text += QStringLiteral(", preço médio ") + FormatDecimal(month.AveragePrice(), 2, true);
    text += QStringLiteral(", vendas ") + FormatDecimal(month.value, 2, true);
    if (month.transfers != 0)
        text += QStringLiteral(", ") + FormatDecimal(month.transfers, 0, true) +
                QStringLiteral(" transferidos");
    return text;
}

}  // namespace quiravo
