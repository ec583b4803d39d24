// The sales rows of a product, as the sales-history footer reads them, and what the sales
// chart ("Gráfico") makes of them: twelve months of quantities and average prices.
#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace quiravo {

class Connection;

// One group of sales rows: a day, a sold code, the order's kind and the payment type.
struct SaleRow {
    QDate date;
    int code = 0;
    int days = 0;  // the server's today − date (the footer's day count)
    int payment = 0;
    bool transfer = false;  // an order of kind TRANSFERENCIA
    double quantity = 0, value = 0, profit = 0;
};

// The sales of the reference product `reference`. Without `from`, those of the last 366
// days by the server's date (the footer's read); with it, those from `from` to `to`.
std::vector<SaleRow> ReadSalesRows(Connection& connection, int reference,
                                   const std::optional<QDate>& from = std::nullopt,
                                   const QDate& to = QDate());

// Whether a sold code counts in the footer's quantity columns: codes from 9000000 up have
// none.
bool CountsInQuantityColumns(int code);

// One calendar month of the chart, counted as the footer counts: `quantity` is what its
// "Total" column counts (sales, no transfers, no code from 9000000 up); `transfers` what
// its transfer row counts; `value` its sales value (transfers included). The average
// price is the value of the sales counted in `quantity` over `quantity`.
struct MonthFigure {
    QDate month;  // the first day of the month
    double quantity = 0;
    double transfers = 0;
    double value = 0;
    double quantityValue = 0;
    // 0 when nothing was sold that month.
    double AveragePrice() const { return quantity != 0 ? quantityValue / quantity : 0; }
};

// The first day of the chart's window: the first of the month eleven months before
// `today`'s; the window ends at `today`.
QDate ChartWindowStart(const QDate& today);
// The twelve months ending with `today`'s, oldest first, from the sales rows; rows outside
// the window are left out and a month without sales is all zero.
std::vector<MonthFigure> MonthlyFigures(const std::vector<SaleRow>& rows, const QDate& today);

// Everything the chart draws.
struct SalesChartData {
    QString title;  // product and store
    std::vector<MonthFigure> months;
    double cashPrice = 0;             // the code's current cash price (Veldra1)
    std::vector<QDate> calculations;  // log_calculo dates inside the window, oldest first
};

// The chart of the code `code` (reference `reference`) at the store `connection` is on.
SalesChartData ReadSalesChart(Connection& connection, int code, int reference, const QDate& today);

// A month's figures in words, as the chart's hover shows them.
QString MonthFigureText(const MonthFigure& month);

}  // namespace quiravo
