#include "data/ActionReads.h"

#include <QSqlError>

#include "core/AppError.h"
#include "data/Connection.h"

namespace quiravo {

ActionReads::ActionReads(Connection& connection) : connection_(connection) {
    connection_.BeginActionReads();
}

ActionReads::~ActionReads() {
    connection_.EndActionReads();
}

const QSqlRecord& AttachmentReads::Shape(const QString& sql, const QSqlQuery& query) {
    auto it = shapes_.find(sql);
    if (it == shapes_.end()) {
        QSqlRecord shape = query.record();
        shape.clearValues();
        it = shapes_.insert(sql, shape);
    }
    return it.value();
}

QSqlQuery& AttachmentReads::Prepared(QSqlDatabase db, const QString& sql) {
    if (!open_) {
        db.rollback();  // whatever an earlier failure left open
        if (!db.transaction()) throw DatabaseError(db.lastError().text());
        open_ = true;
    }
    auto it = prepared_.find(sql);
    if (it != prepared_.end()) return *it->second;
    auto query = std::make_unique<QSqlQuery>(db);
    query->setForwardOnly(true);
    if (!query->prepare(sql)) {
        const QString text = query->lastError().text();
        query.reset();
        End(db, false);
        throw DatabaseError(text);
    }
    return *prepared_.emplace(sql, std::move(query)).first->second;
}

void AttachmentReads::End(QSqlDatabase db, bool commit) {
    prepared_.clear();
    if (!open_) return;
    open_ = false;
    if (!commit || !db.commit()) db.rollback();
}

void AttachmentReads::Forget(QSqlDatabase db) {
    End(db, false);
    shapes_.clear();
}

}  // namespace quiravo
