/*
 * Follows sales from database rows to monthly figures and on to a PNG chart. The first tests give
 * MonthlyFigures and ChartWindowStart hand-made input; the next loads orders into LIMBARA and lets
 * ReadSalesChart do the reading and summing; the last draws a chart and opens the file again. All
 * dates are fixed around kToday, which is passed in, so the results do not change with the day the
 * tests run.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include "core/AppError.h"
#include "data/ActionReads.h"
#include "data/Connection.h"
#include "data/SalesReads.h"
#include "picture/SalesChartPicture.h"
#include "support/TestChain.h"

namespace quiravo {
namespace {

// "Today" of these cases: the window runs from 01/04/2025 to 15/03/2026.
const QDate kToday(2026, 3, 15);

// The value is the total of the row, not a unit price: 2 pieces with value 20 were sold at 10
// each. The default code is below the 7000000 and 9000000 groups used in the cases.
SaleRow Sale(const QDate& date, double quantity, double value, int code = 1000101,
             bool transfer = false) {
    SaleRow row;
    row.date = date;
    row.code = code;
    row.transfer = transfer;
    row.quantity = quantity;
    row.value = value;
    return row;
}

TEST(MonthlyFiguresTest, TwelveMonthsCountedAsTheFooterCounts) {
    const std::vector<SaleRow> rows = {
        Sale({2025, 3, 31}, 50, 500),               // before the window
        Sale({2025, 4, 1}, 2, 20),                  // its first day
        Sale({2025, 4, 30}, 3, 36),                 // same month
        Sale({2025, 9, 10}, 4, 30, 7000101),        // a group code counts
        Sale({2025, 9, 12}, 5, 50, 9000101),        // 9000000 up: value only
        Sale({2025, 9, 20}, 6, 60, 7000101, true),  // a transfer: its own count, value too
        Sale({2025, 9, 21}, 7, 70, 9000101, true),  // not even a transfer count
        Sale({2026, 3, 15}, 1, 11),                 // today
        Sale({2026, 3, 16}, 9, 90),                 // after today
    };
    // The rows of 31/03/2025 and 16/03/2026 lie just outside the window and must vanish from every
    // figure, while those on its first and last day count.
    const std::vector<MonthFigure> months = MonthlyFigures(rows, kToday);
    ASSERT_EQ(months.size(), 12u);
    EXPECT_EQ(months.front().month, QDate(2025, 4, 1));
    EXPECT_EQ(months.back().month, QDate(2026, 3, 1));
    // Index 0 is April, so 5 is September. Its quantity is the 4 of the group code alone: the
    // 9000101 sale adds only value, and the transfer of 6 goes to its own count. All four values
    // add up to 210, but the average divides just the counted sale, 30 / 4 = 7.5. A month with no
    // counted sale has average 0, not a division by zero.
    const struct {
        int index;
        double quantity, transfers, value, average;
    } cases[] = {
        {0, 5, 0, 56, 11.2},                // April: (20 + 36) / (2 + 3)
        {1, 0, 0, 0, 0},                    // a month without sales is zero
        {5, 4, 6, 30 + 50 + 60 + 70, 7.5},  // September: 30 / 4
        {10, 0, 0, 0, 0},
        {11, 1, 0, 11, 11},  // March, up to today only
    };
    for (const auto& c : cases) {
        const MonthFigure& m = months[c.index];
        EXPECT_DOUBLE_EQ(m.quantity, c.quantity) << c.index;
        EXPECT_DOUBLE_EQ(m.transfers, c.transfers) << c.index;
        EXPECT_DOUBLE_EQ(m.value, c.value) << c.index;
        EXPECT_DOUBLE_EQ(m.AveragePrice(), c.average) << c.index;
    }
    // Numbers use the decimal comma. The average price and the transfers are left out when the
    // month has none, as the second text shows.
    EXPECT_EQ(MonthFigureText(months[5]),
              "09/2025: 4 vendidos, preço médio 7,50, vendas 210,00, 6 transferidos");
    EXPECT_EQ(MonthFigureText(months[1]), "05/2025: 0 vendidos, vendas 0,00");
}

TEST(MonthlyFiguresTest, TheWindowStartsOnTheFirstOfTheMonthElevenMonthsBefore) {
    // The current month is the twelfth, so the window opens eleven months back, on day 1 whatever
    // the day given: 15/03/2026 leads to 01/04/2025. January goes back into the previous year,
    // December stays in its own, and 29 February needs no such day in the year before.
    const std::pair<QDate, QDate> cases[] = {{{2026, 3, 15}, {2025, 4, 1}},
                                             {{2026, 1, 1}, {2025, 2, 1}},
                                             {{2024, 2, 29}, {2023, 3, 1}},
                                             {{2025, 12, 31}, {2025, 1, 1}}};
    for (const auto& [today, start] : cases)
        EXPECT_EQ(ChartWindowStart(today), start) << today.toString().toStdString();
}

// The sales rows of the footer's tables, at fixed dates: the window follows the day given,
// not the server's clock.
const char* const kSales = R"(
insert into produtos (codigo, codigo_referencia, nome, veldra1) values (1000101, 1000101, 'RETROVISOR', 14.9);
insert into produtos (codigo, codigo_referencia, nome, veldra1) values (7000101, 1000101, 'RETROVISOR', 12);
insert into pedidos_mestre (pedido, data, tipo_pedido) values (1, '2025-03-31', 'VENDA');
insert into pedidos_produtos (cod_pedido, codigo, codigo_referencia, tipo_pagamento, quantidade, valor_unitario, custo)
  values (1, 1000101, 1000101, 1, 40, 10, 8);
insert into pedidos_mestre (pedido, data, tipo_pedido) values (2, '2025-04-01', 'VENDA');
insert into pedidos_produtos (cod_pedido, codigo, codigo_referencia, tipo_pagamento, quantidade, valor_unitario, custo)
  values (2, 1000101, 1000101, 1, 2, 10, 8);
insert into pedidos_produtos (cod_pedido, codigo, codigo_referencia, tipo_pagamento, quantidade, valor_unitario, custo)
  values (2, 7000101, 1000101, 2, 3, 12, 8);
insert into pedidos_mestre (pedido, data, tipo_pedido) values (3, '2025-09-20', 'TRANSFERENCIA');
insert into pedidos_produtos (cod_pedido, codigo, codigo_referencia, tipo_pagamento, quantidade, valor_unitario, custo)
  values (3, 1000101, 1000101, 2, 6, 8, 8);
insert into pedidos_mestre (pedido, data, tipo_pedido) values (4, '2026-03-15', 'VENDA');
insert into pedidos_produtos (cod_pedido, codigo, codigo_referencia, tipo_pagamento, quantidade, valor_unitario, custo)
  values (4, 1000101, 1000101, 1, 1, 15, 8);
insert into pedidos_mestre (pedido, data, tipo_pedido) values (5, '2026-03-16', 'VENDA');
insert into pedidos_produtos (cod_pedido, codigo, codigo_referencia, tipo_pagamento, quantidade, valor_unitario, custo)
  values (5, 1000101, 1000101, 1, 9, 15, 8);
insert into pedidos_mestre (pedido, data, tipo_pedido) values (6, '2025-06-10', 'VENDA');
insert into pedidos_produtos (cod_pedido, codigo, codigo_referencia, tipo_pagamento, quantidade, valor_unitario, custo)
  values (6, 1000202, 1000202, 1, 5, 1, 1);
insert into log_calculo (codigo, usuario, data_hora) values (1000101, 'ANA', '2025-03-20 10:00:00');
insert into log_calculo (codigo, usuario, data_hora) values (1000101, 'ANA', '2025-11-03 10:00:00');
insert into log_calculo (codigo, usuario, data_hora) values (1000101, 'CARLOS', '2026-03-15 18:30:00');
insert into log_calculo (codigo, usuario, data_hora) values (7000101, 'CARLOS', '2025-12-01 08:00:00');
)";

// Gives its test the chain of databases but no connection; the test opens one itself after filling
// LIMBARA.
class SalesChartReadTest : public test::ChainTest {};

TEST_F(SalesChartReadTest, MonthlyFiguresFromTheSalesRowsOfTheStore) {
    chain->Sql("LIMBARA", kSales);
    Connection connection;
    connection.SetCredentials(test::TestChain::User(), test::TestChain::Password());
    connection.SetDatabaseName(chain->Path("LIMBARA"));
    connection.Connect();
    const ActionReads reads(connection);
    const SalesChartData chart = ReadSalesChart(connection, 1000101, 1000101, kToday);
    ASSERT_EQ(chart.months.size(), 12u);
    std::vector<double> quantities, transfers;
    for (const MonthFigure& m : chart.months) {
        quantities.push_back(m.quantity);
        transfers.push_back(m.transfers);
    }
    // April adds both lines of order 2, 2 of 1000101 and 3 of its group product 7000101. Order 3
    // is a transfer and shows up only in the list below. Orders 1 and 5 fall outside the window,
    // and order 6 belongs to another reference, so its 5 pieces in June must not appear.
    EXPECT_EQ(quantities, std::vector<double>({5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(transfers, std::vector<double>({0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0}));
    EXPECT_DOUBLE_EQ(chart.months[0].AveragePrice(), (2 * 10 + 3 * 12) / 5.0);
    // 6 pieces at 8 each.
    EXPECT_DOUBLE_EQ(chart.months[5].value, 48);  // a transfer's value counts, as in the footer
    // This is veldra1 of 1000101 itself, not the 12 of its group product.
    EXPECT_DOUBLE_EQ(chart.cashPrice, 14.9);
    // The code's own calculations inside the window, today's included.
    EXPECT_EQ(chart.calculations, std::vector<QDate>({{2025, 11, 3}, {2026, 3, 15}}));
}

TEST(SalesChartPictureTest, APngOfTheGivenSize) {
    SalesChartData chart;
    chart.title = QStringLiteral("RETROVISOR - LIMBARA");
    chart.months = MonthlyFigures({Sale({2025, 4, 1}, 2, 20), Sale({2025, 9, 10}, 4, 30)}, kToday);
    chart.cashPrice = 14.9;
    chart.calculations = {{2025, 11, 3}};
    QTemporaryDir dir;
    // The width is part of the file name, so sizes of different width do not overwrite each other.
    for (const QSize size : {kSalesChartPictureSize, QSize(640, 360)}) {
        const QString file = dir.filePath(QStringLiteral("grafico-%1.png").arg(size.width()));
        SaveSalesChartPng(chart, file, size);
        QFile png(file);
        ASSERT_TRUE(png.open(QIODevice::ReadOnly));
        // These eight bytes open every PNG file, so the content is checked and not just the
        // extension.
        EXPECT_EQ(png.read(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
        png.close();
        QImageReader reader(file);
        EXPECT_EQ(reader.format(), "png");
        EXPECT_EQ(reader.size(), size);
        // The size can come from the header alone; read() decodes the pixels too, and would return
        // a null image if they were damaged or cut off.
        EXPECT_FALSE(reader.read().isNull());
    }
    // A folder that does not exist: a message in Portuguese, nothing written.
    try {
        // Without a size argument the default applies. ADD_FAILURE records a missing error but
        // throws nothing, so it cannot be mistaken for the AppError awaited below.
        SaveSalesChartPng(chart, dir.filePath(QStringLiteral("nao-ha/grafico.png")));
        ADD_FAILURE() << "no error";
    } catch (const AppError& error) {
        EXPECT_TRUE(error.message().startsWith("Não foi possível gravar a imagem "))
            << error.message().toStdString();
    }
}

}  // namespace
}  // namespace quiravo
