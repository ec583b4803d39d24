// What the main window's panels read of a store, on any connection and without a window:
// the promotion-group rows of a family, the sales-history footer, the clean-up index.
#pragma once

#include <QDate>
#include <QString>
#include <utility>
#include <vector>

namespace quiravo {

class Connection;

// A reference product's group row as the promotion-group panel shows it.
struct GroupRow {
    int code = 0;
    double veldra[6] = {0, 0, 0, 0, 0, 0};
    int quant[4] = {0, 0, 0, 0};
    double stock = 0;
    bool inTable = false;
};
// The family's rows of a reference product, with whether the promotion table lists each
// group row.
std::vector<GroupRow> ReadPromotionGroups(Connection& connection, int reference);

// What the sales-history footer shows of one store.
struct StoreHistory {
    struct Sale {
        QDate date;
        int code = 0, days = 0, payment = 0;
        bool transfer = false;
        double quantity = 0, value = 0, profit = 0;
    };
    std::vector<Sale> sales;
    bool hasArrival = false;
    QDate arrivalDate;
    double arrivalQuantity = 0;
    QString arrivalText;  // the supplier, or the remark when it has none
    QString stockBefore;
    std::vector<std::pair<QDate, double>> earlier;  // newest first, up to three
    std::vector<GroupRow> groups;
};
// The last 366 days of sales of a family, its last arrival, the earlier arrivals of
// earlierCode and the family's group rows.
StoreHistory ReadStoreHistory(Connection& connection, int reference, int earlierCode);

// Whether the database has an active index led by Tabela.promocao.
bool HasCleanUpIndex(Connection& connection);

}  // namespace quiravo
