#include "data/Statement.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <chrono>
#include <thread>

#include "core/AppError.h"
#include "data/Connection.h"
#include "data/LockWatchdog.h"

namespace quiravo {

Statement::Statement(Connection& connection, QString sql)
    : connection_(connection), sql_(std::move(sql)) {}

Statement& Statement::Bind(const QString& name, const QVariant& value) {
    for (auto& [bound, current] : binds_)
        if (bound.compare(name, Qt::CaseInsensitive) == 0) {
            current = value;
            return *this;
        }
    binds_.emplace_back(name, value);
    return *this;
}

QStringList Statement::ParameterNames(const QString& sql) {
    QStringList names;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar ch = sql[i];
        if (!quote.isNull()) {
            if (ch == quote) quote = QChar();
            continue;
        }
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            quote = ch;
            continue;
        }
        if (ch != QLatin1Char(':')) continue;
        qsizetype end = i + 1;
        while (end < sql.size() && (sql[end].isLetterOrNumber() || sql[end] == QLatin1Char('_')))
            ++end;
        if (end == i + 1) continue;
        const QString name = sql.mid(i + 1, end - i - 1);
        bool seen = false;
        for (const QString& n : names) seen = seen || n.compare(name, Qt::CaseInsensitive) == 0;
        if (!seen) names << name;
        i = end - 1;
    }
    return names;
}

namespace {

// Another workstation changed the row after this statement's transaction started (it had
// to wait for that writer's commit first). A fresh transaction sees the committed row.
bool IsUpdateConflict(const QString& text) {
    return text.contains(QLatin1String("update conflicts with concurrent update"),
                         Qt::CaseInsensitive);
}

std::atomic<int> updateConflictRetries{0};

}  // namespace

int Statement::UpdateConflictRetries() {
    return updateConflictRetries.load();
}

void Statement::Execute() {
    Run(false);
}

Rows Statement::Select() {
    return Run(true);
}

void Statement::BindAll(QSqlQuery& query) const {
    for (const QString& name : ParameterNames(sql_)) {
        QVariant value;  // unbound: null
        for (const auto& [bound, v] : binds_)
            if (bound.compare(name, Qt::CaseInsensitive) == 0) value = v;
        query.bindValue(QLatin1Char(':') + name, value);
    }
}

QList<QSqlRecord> Statement::Fetch(QSqlQuery& query, AttachmentReads& reads) const {
    // The column layout comes from the attachment's cache: asking the driver for a record
    // per row would send it to the catalogue for every scaled NUMERIC column.
    QList<QSqlRecord> records;
    const QSqlRecord& shape = reads.Shape(sql_, query);
    const int columns = shape.count();
    while (query.next()) {
        QSqlRecord record = shape;
        for (int i = 0; i < columns; ++i) record.setValue(i, query.value(i));
        records.append(std::move(record));
    }
    return records;
}

void Statement::Report() const {
    if (!connection_.statementRan) return;
    QList<std::pair<QString, QVariant>> binds;
    for (const auto& bind : binds_) binds.append(bind);
    connection_.statementRan(sql_, binds);
}

Rows Statement::RunShared(QSqlDatabase db, AttachmentReads& reads) {
    QSqlQuery& query = reads.Prepared(db, sql_);
    BindAll(query);
    if (!query.exec()) {
        const QString text = query.lastError().text();
        reads.End(db, false);
        throw DatabaseError(text);
    }
    QList<QSqlRecord> records = Fetch(query, reads);
    Report();
    return Rows(std::move(records));
}

Rows Statement::Run(bool wantRows) {
    // The last writer wins: a statement that lost a race for a row runs again, in a
    // transaction of its own as always, a few times with a short pause.
    for (int attempt = 1;; ++attempt) {
        try {
            return RunOnce(wantRows);
        } catch (const DatabaseError& error) {
            if (attempt >= kUpdateConflictAttempts || !IsUpdateConflict(error.message())) throw;
        }
        ++updateConflictRetries;
        std::this_thread::sleep_for(std::chrono::milliseconds(10 * attempt));
    }
}

Rows Statement::RunOnce(bool wantRows) {
    QSqlDatabase db = connection_.Database();
    AttachmentReads& reads = connection_.CurrentReads();
    // A trial keeps one transaction open per attachment and never commits it.
    const bool trial = connection_.InTrial();
    if (wantRows && !trial && connection_.SharingReads()) return RunShared(db, reads);
    // A write stands alone: the action's reads so far are committed first.
    if (reads.Open()) reads.End(db, true);
    if (trial) {
        if (!connection_.HoldTrialTransaction(db)) throw DatabaseError(db.lastError().text());
    } else {
        db.rollback();  // whatever an earlier failure left open
        if (!db.transaction()) throw DatabaseError(db.lastError().text());
    }
    QList<QSqlRecord> records;
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        auto fail = [&](const QSqlError& error) {
            const QString text = error.text();
            query.finish();
            if (!trial) db.rollback();
            throw DatabaseError(text);
        };
        if (!query.prepare(sql_)) fail(query.lastError());
        BindAll(query);
        bool ran = false;
        bool expired = false;
        {
            const LockWaitLimit limit(db, connection_.LockTimeoutSeconds());
            ran = query.exec();
            expired = !ran && limit.Expired();
        }
        if (expired) {
            const QString text = query.lastError().text();
            query.finish();
            if (!trial) db.rollback();
            throw DatabaseError(
                QStringLiteral("Tempo de espera esgotado (%1 s): o registro está bloqueado por "
                               "outra estação de trabalho. Tente novamente em instantes.\r%2")
                    .arg(connection_.LockTimeoutSeconds())
                    .arg(text));
        }
        if (!ran) fail(query.lastError());
        // Asking a select for its affected rows would cost the server another round trip.
        if (wantRows)
            records = Fetch(query, reads);
        else
            rowsAffected_ = query.numRowsAffected();
        query.finish();
    }
    if (!trial && !db.commit()) {
        const QString text = db.lastError().text();
        db.rollback();
        throw DatabaseError(text);
    }
    Report();
    return Rows(std::move(records));
}

}  // namespace quiravo
