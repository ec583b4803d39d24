// The demo chain the database benchmarks run on, built once on the local server and kept,
// and the statements of an action replayed bare through QtSql.
#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <utility>

namespace quiravo::bench {

// QUIRAVO_BENCH_PRODUCTS: the catalogue size (default 20 000).
int Products();
// QUIRAVO_BENCH_ORDERS_PER_PRODUCT: sales orders per product in the store's history
// (default 5): compare sizes at the same density.
int OrdersPerProduct();
// The chain's host folder under QUIRAVO_BENCH_DIR (default /tmp), one per size and
// density, built on first use (VELDRA and the support database filled).
QString Chain();

using Statements = QList<std::pair<QString, QList<std::pair<QString, QVariant>>>>;
// The statements as a bare QtSql client sends them: prepare, bind, execute, read every
// row, commit, each in its own transaction.
void ReplayBare(QSqlDatabase& db, const Statements& statements);

// Applies or removes the index of db/tabela_promocao_index.sql on the chain's VELDRA.
void SetCleanUpIndex(bool present);

}  // namespace quiravo::bench
