#include "data/Statement.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "core/AppError.h"
#include "data/Connection.h"
#include "data/FbClient.h"
#include "data/LockWatchdog.h"
#include "data/ReadAhead.h"

namespace quiravo {

int Record::indexOf(const QString& name) const {
    if (names_) {
        const auto it = names_->constFind(fb::NameHash(name));
        if (it != names_->constEnd() && *it >= 0 &&
            QSqlRecord::fieldName(*it).compare(name, Qt::CaseInsensitive) == 0)
            return *it;
    }
    // Two names of one hash, or a name the select does not have (QSqlRecord also takes
    // "table.column").
    return QSqlRecord::indexOf(name);
}

Rows::Rows(const QList<QSqlRecord>& records, std::shared_ptr<const Record::Names> names) {
    records_.reserve(records.size());
    for (const QSqlRecord& record : records) records_.append(Record(record, names));
}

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

void Statement::Report() const {
    if (!connection_.statementRan) return;
    QList<std::pair<QString, QVariant>> binds;
    for (const auto& bind : binds_) binds.append(bind);
    connection_.statementRan(sql_, binds);
}

Rows Statement::Run(bool wantRows) {
    // A run over many items may have read this select already (ReadAhead).
    if (const Rows* rows = ReadAhead::Answer(connection_, sql_, binds_, wantRows)) return *rows;
    bool reattached = false;
    // The last writer wins: a statement that lost a race for a row runs again, in a
    // transaction of its own as always, a few times with a short pause.
    for (int attempt = 1;;) {
        commitSent_ = false;
        try {
            return RunOnce(wantRows);
        } catch (const fb::ServerError& error) {
            if (error.ConnectionLost()) {
                // The server ended the attachment: it goes, and the next statement on this
                // database attaches anew. This one runs once more on the fresh attachment
                // when nothing of it can have been committed: a read, or a write that failed
                // before its commit was sent (the server rolls back what an ended attachment
                // left open). A write whose commit was under way may have been committed,
                // and a trial's earlier writes went with the attachment: both are reported.
                const bool repeatable = !commitSent_ && !connection_.InTrial();
                connection_.DropLostAttachment();
                QString what;
                if (reattached)
                    what = QStringLiteral("de novo, logo depois de reconectar");
                else if (commitSent_)
                    what = QStringLiteral(
                        "enquanto a gravação era confirmada: ela pode ter sido feita ou não");
                else if (!repeatable)
                    what = QStringLiteral(
                        "durante a simulação: o que ela gravou até aqui foi desfeito");
                if (!what.isEmpty())
                    throw DatabaseError(QStringLiteral("A conexão com o ") +
                                        NameOfDatabase(connection_.DatabaseName()) +
                                        QStringLiteral(" foi encerrada ") + what +
                                        QStringLiteral(".\rDetalhe: ") + error.message());
                reattached = true;
                continue;
            }
            const bool conflict = error.UpdateConflict() || IsUpdateConflict(error.message());
            if (attempt >= kUpdateConflictAttempts || !conflict)
                throw DatabaseError(error.message());
        }
        ++updateConflictRetries;
        std::this_thread::sleep_for(std::chrono::milliseconds(10 * attempt));
        ++attempt;
    }
}

Rows Statement::RunOnce(bool wantRows) {
    Connection::Attached& attached = connection_.Current();
    fb::Attachment& attachment = *attached.attachment;
    // A statement that may wait for a row another workstation holds is cancelled once it
    // has waited the configured time.
    auto runLimited = [&](fb::Transaction& transaction) {
        bool expired = false;
        try {
            const LockWaitLimit limit(attachment, connection_.LockTimeoutSeconds());
            try {
                return attachment.Run(transaction, sql_, binds_, wantRows,
                                      connection_.SharingReads());
            } catch (const fb::ServerError&) {
                expired = limit.Expired();
                throw;
            }
        } catch (const fb::ServerError& error) {
            if (!expired) throw;
            throw DatabaseError(
                QStringLiteral("Tempo de espera esgotado (%1 s): o registro está bloqueado por "
                               "outra estação de trabalho. Tente novamente em instantes.\r%2")
                    .arg(connection_.LockTimeoutSeconds())
                    .arg(error.message()));
        }
    };
    fb::Outcome outcome;
    if (connection_.InTrial()) {
        // A trial keeps one transaction open per attachment and never commits it.
        attached.reads.Rollback();
        if (!attached.trial.Open()) attached.trial = attachment.Begin(fb::TransactionKind::Write);
        outcome = runLimited(attached.trial);
    } else if (wantRows && connection_.SharingReads() && attachment.KnownSelect(sql_) != false) {
        // A select of a user action reads in the action's transaction.
        if (!attached.reads.Open()) attached.reads = attachment.Begin(fb::TransactionKind::Read);
        bool select = false;
        try {
            select = attachment.IsSelect(attached.reads, sql_);
            if (select) outcome = attachment.Run(attached.reads, sql_, binds_, true);
        } catch (const fb::ServerError&) {
            attached.reads.Rollback();
            throw;
        }
        if (!select) return RunOnce(wantRows);  // now known as a write
    } else {
        // A write stands alone: the action's reads so far are committed first.
        attached.reads.Commit();
        // A select reads in a read-only transaction; the rest writes in a snapshot that
        // waits for rows others hold. A text seen for the first time is prepared in a read
        // transaction when it may be a select.
        const std::optional<bool> select =
            wantRows ? attachment.KnownSelect(sql_) : std::optional<bool>(false);
        bool writes = select == false;
        fb::Transaction transaction =
            attachment.Begin(writes ? fb::TransactionKind::Write : fb::TransactionKind::Read);
        if (!select.has_value() && !attachment.IsSelect(transaction, sql_)) {
            transaction.Commit();
            transaction = attachment.Begin(fb::TransactionKind::Write);
            writes = true;
        }
        outcome = runLimited(transaction);
        // From here on a write may be committed even when the server's answer never comes.
        commitSent_ = writes;
        transaction.Commit();
    }
    if (!wantRows) rowsAffected_ = outcome.affected;
    Report();
    return Rows(outcome.rows, std::move(outcome.names));
}

}  // namespace quiravo
