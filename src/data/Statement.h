// One statement in one transaction: start, bind by name, run, commit. Nothing spans two
// statements; only the selects of one user action (ActionReads) share a read transaction.
// A select is prepared once per attachment and kept; a write once per user action.
#pragma once

#include <QHash>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

#include "data/FbClient.h"

namespace quiravo {

class Connection;

// One row of a select. A QSqlRecord whose columns are found by name through an index of
// the select's column names (without case, as QSqlRecord compares them) rather than by a
// scan of every column.
class Record : public QSqlRecord {
  public:
    using Names = fb::ColumnNames;
    Record(QSqlRecord record, std::shared_ptr<const Names> names)
        : QSqlRecord(std::move(record)), names_(std::move(names)) {}

    int indexOf(const QString& name) const;
    bool contains(const QString& name) const { return indexOf(name) >= 0; }
    QVariant value(int i) const { return QSqlRecord::value(i); }
    QVariant value(const QString& name) const { return QSqlRecord::value(indexOf(name)); }
    bool isNull(int i) const { return QSqlRecord::isNull(i); }
    bool isNull(const QString& name) const { return QSqlRecord::isNull(indexOf(name)); }

  private:
    std::shared_ptr<const Names> names_;
};

// The rows a select returned, read completely before the commit.
class Rows {
  public:
    Rows() = default;
    Rows(const QList<QSqlRecord>& records, std::shared_ptr<const Record::Names> names);
    bool empty() const { return records_.isEmpty(); }
    int size() const { return static_cast<int>(records_.size()); }
    const Record& operator[](int row) const { return records_[row]; }
    auto begin() const { return records_.begin(); }
    auto end() const { return records_.end(); }

  private:
    QList<Record> records_;
};

class Statement {
  public:
    Statement(Connection& connection, QString sql);

    // Binds :name. A name of the statement that is never bound goes to the server as null.
    Statement& Bind(const QString& name, const QVariant& value);

    // Runs a statement that returns no rows and commits it.
    void Execute();
    // Runs a select, reads every row and commits.
    Rows Select();
    // Rows an insert, update or delete touched (for update or insert: 1 inserted, 0 updated).
    int RowsAffected() const { return rowsAffected_; }

    // The :names the statement uses, in order of first use (string literals skipped).
    static QStringList ParameterNames(const QString& sql);

    // Runs of a statement that fails on an update conflict (another workstation committed
    // the same row while this one waited for it) before the error is reported.
    static constexpr int kUpdateConflictAttempts = 6;
    // How many such runs again this process made so far.
    static int UpdateConflictRetries();

  private:
    Rows Run(bool wantRows);
    void Report() const;
    Rows RunOnce(bool wantRows);

    Connection& connection_;
    QString sql_;
    std::vector<std::pair<QString, QVariant>> binds_;
    int rowsAffected_ = -1;
    bool commitSent_ = false;  // the run reached the commit of a transaction that wrote
};

}  // namespace quiravo
