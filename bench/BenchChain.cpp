/*
 * Builds the demo chain on the local Firebird server the first time a size is asked for and hands
 * back the same folder afterwards. The sizes come from the environment and form part of the folder
 * name, so chains of different sizes lie side by side. A marker file written at the end tells a
 * finished build from an interrupted one. SetCleanUpIndex finds its database through Chain(), so
 * it can set off the build itself, while ReplayBare works on whatever open database its caller
 * passes.
 */
#include "BenchChain.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "data/ProfileFile.h"
#include "demo/DemoChain.h"

namespace quiravo::bench {

int Products() {
    // An unset or non-numeric variable reads as 0, so zero, negative and unreadable values all
    // give the default.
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
    // The default density keeps the short name: 20000 products at 5 orders give
    // quiravo-bench-20000, at 8 orders quiravo-bench-20000-o8.
    const QString folder = ordersPerProduct == 5
                               ? QStringLiteral("%1/quiravo-bench-%2").arg(root).arg(products)
                               : QStringLiteral("%1/quiravo-bench-%2-o%3")
                                     .arg(root)
                                     .arg(products)
                                     .arg(ordersPerProduct);
    const QString host = folder + QStringLiteral("/host");
    // Without the marker, whatever is in the folder is a build that did not finish, so it is
    // deleted and built again.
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
    // Store names are upper-cased to the form that options.stores uses below.
    for (const QString& key : ini.Keys(QStringLiteral("DB")))
        paths.insert(key.toUpper(), ini.Value(QStringLiteral("DB"), key, QString()));
    DemoChainOptions options;
    options.products = products;
    // The total grows with the catalogue, so the density stays put: 20000 products at 5 orders
    // each make 100000 orders.
    options.ordersPerStore = products * ordersPerProduct;
    options.userName = qEnvironmentVariable("ISC_USER");
    options.password = qEnvironmentVariable("ISC_PASSWORD");
    options.stores = {QStringLiteral("VELDRA"), QStringLiteral("SUPORTE")};
    GenerateDemoChain(paths, options);
    // Must stay the last step: written earlier, it would let a half-filled chain be reused.
    QFile(folder + QStringLiteral("/.pronto")).open(QIODevice::WriteOnly);
    return host;
}

void ReplayBare(QSqlDatabase& db, const Statements& statements) {
    for (const auto& [sql, binds] : statements) {
        db.transaction();
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(sql);
        // The recorded names carry no colon, which QtSql wants in front of a named placeholder.
        for (const auto& [name, value] : binds) query.bindValue(QLatin1Char(':') + name, value);
        query.exec();
        while (query.next()) benchmark::DoNotOptimize(query.record());
        // Lets go of the cursor before the commit ends the transaction it reads in.
        query.finish();
        db.commit();
    }
}

// Applies or removes the index of db/tabela_promocao_index.sql on the chain's VELDRA.
void SetCleanUpIndex(bool present) {
    ProfileFile ini;
    ini.Load(Chain() + QStringLiteral("/dbconfig.ini"));
    const QString path = ini.Value(QStringLiteral("DB"), QStringLiteral("VELDRA"), QString());
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("index"));
        db.setDatabaseName(path);
        db.setUserName(qEnvironmentVariable("ISC_USER"));
        db.setPassword(qEnvironmentVariable("ISC_PASSWORD"));
        if (!db.open()) qFatal("%s", qPrintable(db.lastError().text()));
        QSqlQuery query(db);
        // Firebird stores unquoted names in upper case, hence the capitals here although the drop
        // below writes the name in lower case.
        query.exec(QStringLiteral(
            "select count(*) from rdb$indices where rdb$index_name = 'TABELA_PROMOCAO'"));
        const bool exists = query.next() && query.value(0).toInt() > 0;
        query.finish();
        // When the index is already as wanted nothing is changed, so repeated calls are harmless.
        if (exists != present) {
            QFile script(QStringLiteral(QUIRAVO_SOURCE_DIR "/db/tabela_promocao_index.sql"));
            script.open(QIODevice::ReadOnly);
            QString ddl = QString::fromUtf8(script.readAll());
            // Keeps the text from "create index" up to the first semicolon, because exec takes a
            // single statement without the script's leading lines or terminator.
            ddl = ddl.mid(ddl.indexOf(QStringLiteral("create index")));
            ddl = ddl.left(ddl.indexOf(QLatin1Char(';')));
            if (!query.exec(present ? ddl : QStringLiteral("drop index tabela_promocao")))
                qFatal("%s", qPrintable(query.lastError().text()));
        }
        db.close();
    }
    // Runs after the inner block has destroyed db and query; Qt warns that the connection is still
    // in use if either is alive.
    QSqlDatabase::removeDatabase(QStringLiteral("index"));
}

}  // namespace quiravo::bench
