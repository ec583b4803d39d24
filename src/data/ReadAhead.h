// Reads of many items at once: a known select of one code, read for a block of codes in one
// statement, then answered from what that read gave for as long as nothing written since
// can have changed it.
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "data/Statement.h"

namespace quiravo {

class Connection;

// A select of one code, as the program sends it, and how to read it for many codes.
struct BlockSelect {
    QString sql;        // the select as it is sent, with one parameter
    QString parameter;  // that parameter's name
    // The same select for `count` codes at once (bound as :ra0, :ra1, ...): its columns
    // first and in the same order, then the code the row answers and `codeColumns - 1`
    // more columns of product codes whose rows the answer was read from.
    std::function<QString(int count)> blockSql;
    int codeColumns = 1;
    QStringList tables;     // the tables the select reads, in lower case
    bool firstRow = false;  // the select keeps only its first row ("select first 1")
};

// Open for a run over many items on one connection (the batch run): selects of a text read
// ahead (Read) and bound with a code read for are answered from that read while the
// connection stays on the same database and outside a trial. A write the connection sends
// meanwhile takes back every answer it may have changed: an update, insert or delete of a
// table the select reads, of the rows of any product code bound in the write (of every code
// when it binds none), and any other statement (a procedure, a block) takes back all of
// them; the select then runs as always. A database with triggers of its own on any table
// is never read ahead: what a trigger writes names no code the run could see. Scopes do
// not nest (the inner one is ignored).
class ReadAhead {
  public:
    explicit ReadAhead(Connection& connection);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    static constexpr int kBlockCodes = 200;

    // Reads `select` for `codes` (kBlockCodes at a time). Codes read before are read
    // again. A read that fails leaves those codes to their own selects.
    void Read(const BlockSelect& select, const QList<int>& codes);

    // For Statement: the rows the read ahead gives for the statement, or null when it must
    // run; a statement that may write takes back what it may change before it runs.
    static const Rows* Answer(Connection& connection, const QString& sql,
                              const std::vector<std::pair<QString, QVariant>>& binds,
                              bool wantRows);
    // A block read's text (the benchmark tells them from the items' own reads).
    static bool IsBlockRead(const QString& sql);

  private:
    struct Cache {
        BlockSelect select;
        QHash<int, Rows> answers;  // by the code bound
        // The codes answered from rows of a product code (a write of its rows takes them
        // back); what a later read answers again may stay listed.
        QHash<int, QList<int>> answeredFor;
        QHash<int, QString> blockSql;  // by placeholder count
    };
    const Rows* Find(const QString& sql, const std::vector<std::pair<QString, QVariant>>& binds);
    void Written(const QString& sql, const std::vector<std::pair<QString, QVariant>>& binds);

    Connection& connection_;
    QString database_;
    bool active_ = false;
    bool triggersChecked_ = false;
    bool withoutTriggers_ = false;
    QHash<QString, std::shared_ptr<Cache>> caches_;  // by the select's text
};

// The selects a batch item's load and its permission check send, read ahead for a block
// of items: `codes` the items' product codes, `references` their reference codes;
// `loads` when the items are loaded into the window (calculation mode).
void ReadBatchItemsAhead(ReadAhead& ahead, const QList<int>& codes, const QList<int>& references,
                         bool loads);
// The select of the batch's permission check: a product's promotion flag 2.
const QString& BatchFlag2Sql();

}  // namespace quiravo
