#include "BenchChain.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>

#include "data/ProfileFile.h"
#include "demo/DemoChain.h"

namespace quiravo::bench {

int Products() {
    const int n = qEnvironmentVariableIntValue("QUIRAVO_BENCH_PRODUCTS");
    return n > 0 ? n : 20000;
}

int OrdersPerProduct() {
    const int n = qEnvironmentVariableIntValue("QUIRAVO_BENCH_ORDERS_PER_PRODUCT");
    return n > 0 ? n : 5;
}

QString Chain() {
    const int products = Products();
    const QString root = qEnvironmentVariable("QUIRAVO_BENCH_DIR", QStringLiteral("/tmp"));
    const int ordersPerProduct = OrdersPerProduct();
    const QString folder = ordersPerProduct == 5
                               ? QStringLiteral("%1/quiravo-bench-%2").arg(root).arg(products)
                               : QStringLiteral("%1/quiravo-bench-%2-o%3")
                                     .arg(root)
                                     .arg(products)
                                     .arg(ordersPerProduct);
    const QString host = folder + QStringLiteral("/host");
    if (QFile::exists(folder + QStringLiteral("/.pronto"))) return host;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QProcess::execute(QStringLiteral("chown"), {QStringLiteral("firebird:firebird"), folder});
    const int rc =
        QProcess::execute(QStringLiteral("bash"),
                          {QStringLiteral(QUIRAVO_SOURCE_DIR "/scripts/create-chain.sh"),
                           QStringLiteral("--server"), QStringLiteral("localhost"), folder, host});
    if (rc != 0) qFatal("create-chain.sh failed");
    ProfileFile ini;
    ini.Load(host + QStringLiteral("/dbconfig.ini"));
    QHash<QString, QString> paths;
    for (const QString& key : ini.Keys(QStringLiteral("DB")))
        paths.insert(key.toUpper(), ini.Value(QStringLiteral("DB"), key, QString()));
    DemoChainOptions options;
    options.products = products;
    options.ordersPerStore = products * ordersPerProduct;
    options.userName = qEnvironmentVariable("ISC_USER");
    options.password = qEnvironmentVariable("ISC_PASSWORD");
    options.stores = {QStringLiteral("VELDRA"), QStringLiteral("SUPORTE")};
    GenerateDemoChain(paths, options);
    QFile(folder + QStringLiteral("/.pronto")).open(QIODevice::WriteOnly);
    return host;
}

void ReplayBare(QSqlDatabase& db, const Statements& statements) {
    for (const auto& [sql, binds] : statements) {
        db.transaction();
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(sql);
        for (const auto& [name, value] : binds) query.bindValue(QLatin1Char(':') + name, value);
        query.exec();
        while (query.next()) benchmark::DoNotOptimize(query.record());
        query.finish();
        db.commit();
    }
}

}  // namespace quiravo::bench
