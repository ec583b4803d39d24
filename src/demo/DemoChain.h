// Fills a freshly created chain with a realistic, invented data set: the same catalogue in
// every store with the store's own prices, promotion-group rows, calculation records,
// sales history, goods entries, flags and minimum prices, and the support database's
// permissions and standard price points. Used by the demo and the benchmarks.
#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <vector>

namespace quiravo {

struct DemoChainOptions {
    int products = 300;         // reference products per store (codes 1000001 up)
    int ordersPerStore = 6000;  // sales orders of the last 400 days, one to four lines each
    unsigned seed = 20261222;
    QString userName;  // credentials for a server; an embedded file needs none
    QString password;
    QString demoUser = QStringLiteral("DEMO");  // who gets every permission
    QStringList stores;                         // "dbconfig.ini" keys to fill; empty: all thirteen
    std::function<void(const QString&)> progress;
};

// One product of the invented catalogue, as the pricing rules see it.
struct DemoProduct {
    int code;
    QString name, maker, classe, filo, cstIcms;
    int classId, origin;
    double cost, ipi;
};
// The catalogue every demo store carries (codes 1000001 up).
std::vector<DemoProduct> DemoCatalogue(int count, unsigned seed = 20261222);

// `paths`: "dbconfig.ini" key to connection string, SUPORTE included. Throws
// DatabaseError on the first failing statement.
void GenerateDemoChain(const QHash<QString, QString>& paths, const DemoChainOptions& options);

}  // namespace quiravo
