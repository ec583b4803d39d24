/*
 * Fetches the answers to per-product selects in blocks and keeps them per code, so that a later
 * select for one item can be served from memory. A ReadAhead object registers itself for its
 * connection while it lives; ReadBatchItemsAhead describes the selects and Read fills a cache for
 * each, keyed by the single-item statement's exact text. Answer then looks up a statement through
 * Find, or passes it to Written, which drops the stored answers a write could have changed. A
 * failed block read leaves no answer for its codes, and each item is then read on its own.
 */
#include "data/ReadAhead.h"

#include <QMutex>
#include <QRegularExpression>
#include <atomic>

#include "core/AppError.h"
#include "data/Connection.h"
#include "data/ErpTables.h"
#include "data/ProductQuery.h"

namespace quiravo {
namespace {

// The scope open on each connection. A connection is used by one thread at a time, but
// other threads run statements on connections of their own meanwhile (the stores' sales
// history).
struct OpenScopes {
    // Lets ScopeOf return without taking the mutex when no scope is open, so ordinary statements
    // pay only for an atomic load.
    std::atomic<int> count{0};
    QMutex mutex;
    QHash<const Connection*, ReadAhead*> scopes;
};
OpenScopes& Open() {
    static OpenScopes open;
    return open;
}

// The pointer is used after the lock is released. That relies on one thread using a connection at
// a time: no other thread may end this connection's scope meanwhile.
ReadAhead* ScopeOf(const Connection& connection) {
    OpenScopes& open = Open();
    if (open.count.load() == 0) return nullptr;
    const QMutexLocker lock(&open.mutex);
    return open.scopes.value(&connection);
}

constexpr int kSmallestCode = 1000000;
constexpr int kLargestCode = 9999999;

// A bound value that may be a product code.
std::optional<int> CodeOf(const QVariant& value) {
    if (value.isNull()) return std::nullopt;
    bool ok = false;
    // Read as 64 bits so that a large number fails the range check instead of wrapping into it. A
    // code bound as text, such as "5000123", is accepted too, which Written needs.
    const qlonglong number = value.toLongLong(&ok);
    if (!ok || number < kSmallestCode || number > kLargestCode) return std::nullopt;
    return static_cast<int>(number);
}

QString Placeholders(int count) {
    QStringList names;
    // Placeholders(3) gives ":ra0, :ra1, :ra2". Read binds these names, and IsBlockRead recognises
    // a block select by the first of them.
    for (int i = 0; i < count; ++i) names << QStringLiteral(":ra%1").arg(i);
    return names.join(QStringLiteral(", "));
}

// `text` with `from` replaced by `to` once; empty when `from` is not there.
QString ReplacedOnce(const QString& text, const QString& from, const QString& to) {
    const qsizetype at = text.indexOf(from);
    // A second occurrence also gives an empty result, since it would be unclear which one to
    // change. An empty text stays empty, so a failure carries through a chain of replacements.
    if (at < 0 || text.indexOf(from, at + 1) >= 0) return QString();
    QString out = text;
    out.replace(at, from.size(), to);
    return out;
}

}  // namespace

ReadAhead::ReadAhead(Connection& connection)
    : connection_(connection), database_(connection.DatabaseName()) {
    OpenScopes& open = Open();
    const QMutexLocker lock(&open.mutex);
    // A second scope on the same connection stays inactive: its Read does nothing, the outer scope
    // keeps answering, and the destructor must not unregister that outer one.
    if (open.scopes.contains(&connection_)) return;
    open.scopes.insert(&connection_, this);
    ++open.count;
    active_ = true;
}

ReadAhead::~ReadAhead() {
    if (!active_) return;
    OpenScopes& open = Open();
    const QMutexLocker lock(&open.mutex);
    open.scopes.remove(&connection_);
    --open.count;
}

bool ReadAhead::IsBlockRead(const QString& sql) {
    return sql.contains(QLatin1String(":ra0"));
}

void ReadAhead::Read(const BlockSelect& select, const QList<int>& codes) {
    if (!active_ || codes.isEmpty() || connection_.InTrial() ||
        connection_.DatabaseName() != database_)
        return;
    // A trigger of the store's own may write rows that no statement of the run names, and
    // an answer read before would then be stale: with any trigger on the tables, every
    // select runs as it always did.
    if (!triggersChecked_) {
        // Set before the query, so the check runs once per object even if it fails; a failure
        // counts as having triggers.
        triggersChecked_ = true;
        try {
            const Rows rows =
                Statement(connection_, QStringLiteral("select count(*) from rdb$triggers "
                                                      "where coalesce(rdb$system_flag, 0) = 0 "
                                                      "and rdb$relation_name is not null"))
                    .Select();
            withoutTriggers_ = !rows.empty() && rows[0].value(0).toLongLong() == 0;
        } catch (const StepStopped&) {
            throw;  // the clerk stopped the step: not a read to leave to the items
        } catch (const std::exception&) {
            withoutTriggers_ = false;
        }
    }
    if (!withoutTriggers_) return;
    // The cache is found by the single-item text, so that text must match character for character
    // what the item's own select later sends.
    std::shared_ptr<Cache>& cache = caches_[select.sql];
    if (!cache) {
        cache = std::make_shared<Cache>();
        cache->select = select;
    }
    for (qsizetype first = 0; first < codes.size(); first += kBlockCodes) {
        const QList<int> block = codes.mid(first, kBlockCodes);
        // Old answers go before the new read, so a failure below cannot leave an outdated one
        // behind.
        for (int code : block) cache->answers.remove(code);
        // Only a few block sizes are used, so few different statement texts arise. Seven codes use
        // the size 10.
        static constexpr int kSizes[] = {1, 10, 50, kBlockCodes};
        int size = kBlockCodes;
        for (int s : kSizes)
            if (s >= block.size()) {
                size = s;
                break;
            }
        QString& sql = cache->blockSql[size];
        if (sql.isEmpty()) sql = select.blockSql(size);
        // blockSql gives an empty text when an expected piece of the statement was not found;
        // nothing is read ahead then.
        if (sql.isEmpty()) return;
        Statement statement(connection_, sql);
        // Unused places are filled with the block's first code. With seven codes and size 10, ra7
        // to ra9 repeat block[0], which adds no rows inside an "in" list.
        for (int i = 0; i < size; ++i)
            statement.Bind(QStringLiteral("ra%1").arg(i), block[i < block.size() ? i : 0]);
        Rows rows;
        try {
            rows = statement.Select();
        } catch (const StepStopped&) {
            throw;  // the clerk stopped the step: not a read to leave to the items
        } catch (const std::exception&) {
            return;  // each item reads for itself, as without the read ahead
        }
        // Every code of the block is answered, with no row when the read gave none.
        QHash<int, std::pair<QList<QSqlRecord>, QSet<int>>> found;
        // Entering every code first means a product without a row gets an empty answer, not a
        // missing one. Each code also depends on itself, so a write that creates its row removes
        // that empty answer.
        for (int code : block) found[code].second.insert(code);
        std::shared_ptr<fb::ColumnNames> names;
        for (const Record& record : rows) {
            // The extra code columns stand last, the requested code first among them. The flag2
            // select has three columns, two of them codes, so columns is 1 and the code is read
            // from index 1.
            const int columns = record.count() - select.codeColumns;
            const int code = record.value(columns).toInt();
            auto it = found.find(code);
            if (it == found.end()) continue;
            // Must come before the firstRow test: a row that is not kept still names codes the
            // answer depends on, and a write to one of them has to drop it.
            for (int i = columns; i < record.count(); ++i)
                if (!record.isNull(i)) it->second.insert(record.value(i).toInt());
            if (select.firstRow && !it->first.isEmpty()) continue;
            QSqlRecord own = record;
            // Removed from the end so the remaining indexes stay right; the record then has the
            // same columns as the single-item select gives.
            for (int i = record.count() - 1; i >= columns; --i) own.remove(i);
            // The name index is built from the first row and shared by all answers of the block. A
            // repeated name keeps its first column, while two different names with the same hash
            // are marked -1, so neither is taken for the other.
            if (!names) {
                names = std::make_shared<fb::ColumnNames>();
                for (int i = 0; i < own.count(); ++i) {
                    const quint32 hash = fb::NameHash(own.fieldName(i));
                    const auto same = names->constFind(hash);
                    if (same == names->constEnd())
                        names->insert(hash, i);
                    else if (*same < 0 ||
                             own.fieldName(*same).compare(own.fieldName(i), Qt::CaseInsensitive))
                        names->insert(hash, -1);
                }
            }
            it->first.append(own);
        }
        for (auto it = found.begin(); it != found.end(); ++it) {
            cache->answers.insert(it.key(), Rows(it->first, names));
            // The reverse index: if the answer for 5000123 also contains reference 1000123,
            // answeredFor[1000123] lists 5000123, and a write to the reference drops that answer.
            for (int code : std::as_const(it->second)) cache->answeredFor[code].append(it.key());
        }
    }
}

const Rows* ReadAhead::Answer(Connection& connection, const QString& sql,
                              const std::vector<std::pair<QString, QVariant>>& binds,
                              bool wantRows) {
    ReadAhead* ahead = ScopeOf(connection);
    if (!ahead || connection.DatabaseName() != ahead->database_) return nullptr;
    // Within a trial no stored answer is given out, but the statement still reaches Written, so
    // its writes are taken into account. The returned pointer leads into the cache and must be
    // used before the next Read or write changes it.
    if (wantRows && !connection.InTrial())
        if (const Rows* rows = ahead->Find(sql, binds)) return rows;
    ahead->Written(sql, binds);
    return nullptr;
}

const Rows* ReadAhead::Find(const QString& sql,
                            const std::vector<std::pair<QString, QVariant>>& binds) {
    const auto cache = caches_.constFind(sql);
    if (cache == caches_.constEnd() || binds.size() != 1 ||
        binds[0].first.compare((*cache)->select.parameter, Qt::CaseInsensitive) != 0)
        return nullptr;
    // Only a whole number is the code itself (the server converts anything else).
    const QVariant& value = binds[0].second;
    if (value.typeId() != QMetaType::Int && value.typeId() != QMetaType::LongLong) return nullptr;
    const std::optional<int> code = CodeOf(value);
    if (!code) return nullptr;
    const auto answer = (*cache)->answers.constFind(*code);
    // Null means the code was not read ahead; a pointer to empty Rows means it was read and has no
    // row.
    return answer == (*cache)->answers.constEnd() ? nullptr : &*answer;
}

void ReadAhead::Written(const QString& sql,
                        const std::vector<std::pair<QString, QVariant>>& binds) {
    if (caches_.isEmpty()) return;
    // Evens out case, line breaks and leading blanks, so the statement's first words can be
    // compared directly. A statement that starts with anything but "select " is treated as a
    // possible write.
    const QString text = sql.simplified().toLower();
    if (text.startsWith(QLatin1String("select "))) return;  // a read
    static const QRegularExpression target(QStringLiteral(
        R"re(^(?:update or insert into|insert into|update|delete from)\s+"?([a-z0-9_$]+)"?[\s(])re"));
    // The added blank lets a statement that ends with the table name match, as the pattern wants a
    // blank or bracket after it.
    const QRegularExpressionMatch match = target.match(text + QLatin1Char(' '));
    // The codes among the values the statement uses (a name bound and not used is none).
    QSet<QString> used;
    for (const QString& name : Statement::ParameterNames(sql)) used.insert(name.toLower());
    // Any used value in the code range counts, even a quantity that happens to fall there. That
    // costs at most an extra read.
    QSet<int> codes;
    for (const auto& bind : binds)
        if (used.contains(bind.first.toLower()))
            if (const auto code = CodeOf(bind.second)) codes.insert(*code);
    for (const std::shared_ptr<Cache>& cache : std::as_const(caches_)) {
        // A write to a table this select does not read leaves its answers alone: an update of
        // calculo keeps the flag2 answers but can affect product and calculation.
        if (match.hasMatch() && !cache->select.tables.contains(match.captured(1))) continue;
        // With an unrecognised statement, such as a procedure call, or no code among its values,
        // the rows touched are unknown, so the whole cache is emptied.
        if (!match.hasMatch() || codes.isEmpty()) {
            cache->answers.clear();
            cache->answeredFor.clear();
            continue;
        }
        for (int code : std::as_const(codes))
            for (int answered : cache->answeredFor.value(code)) cache->answers.remove(answered);
    }
}

const QString& BatchFlag2Sql() {
    static const QString sql = QStringLiteral(
        "select coalesce(n.flag2, 0) as flag2 from produtos p "
        "left join n_promocao n on n.produto = p.codigo_referencia "
        "where p.codigo = :codigo");
    return sql;
}

void ReadBatchItemsAhead(ReadAhead& ahead, const QList<int>& codes, const QList<int>& references,
                         bool loads) {
    // Both ra_codigo and ra_referencia are selected because the flag row hangs on the reference
    // code: a write to n_promocao under that code must find this answer.
    static const BlockSelect flag2{
        BatchFlag2Sql(),
        QStringLiteral("codigo"),
        [](int count) {
            return QStringLiteral(
                       "select coalesce(n.flag2, 0) as flag2, p.codigo as ra_codigo, "
                       "p.codigo_referencia as ra_referencia from produtos p "
                       "left join n_promocao n on n.produto = p.codigo_referencia "
                       "where p.codigo in (%1)")
                .arg(Placeholders(count));
        },
        2,
        {QStringLiteral("produtos"), QStringLiteral("n_promocao")},
        false};
    static const BlockSelect product{
        ProductQuerySql(),
        QStringLiteral("Codigo"),
        [](int count) {
            // "first 1" would limit the whole block to one row, so it is removed here and firstRow
            // makes Read keep one row per code instead. The five group codes are added as
            // dependencies, giving seven code columns in all.
            QString sql = ReplacedOnce(ProductQuerySql(), QStringLiteral("select first 1\n"),
                                       QStringLiteral("select\n"));
            sql = ReplacedOnce(
                sql, QStringLiteral("\nfrom Produtos p\n"),
                QStringLiteral(",\n  p.Codigo as ra_codigo, pNR.Codigo as ra_referencia, "
                               "p50.Codigo as ra_50, p60.Codigo as ra_60, "
                               "p70.Codigo as ra_70, p80.Codigo as ra_80, "
                               "p90.Codigo as ra_90\nfrom Produtos p\n"));
            return ReplacedOnce(sql, QStringLiteral("where p.Codigo = :Codigo"),
                                QStringLiteral("where p.Codigo in (%1)").arg(Placeholders(count)));
        },
        7,
        {QStringLiteral("produtos"), QStringLiteral("calculo"), QStringLiteral("n_promocao"),
         QStringLiteral("produtos_preco_minimo")},
        true};
    // Selects from Calculo by the table's own key, so the requested code is the only dependency.
    // Its parameter is named Chave, and Find compares that name as well as the text.
    static const BlockSelect calculation{
        SelectRowsSql(erp::Calculo, "Codigo"),
        QStringLiteral("Chave"),
        [](int count) {
            return ReplacedOnce(
                SelectRowsSql(erp::Calculo, "Codigo"),
                QStringLiteral(" from Calculo where Codigo = :Chave"),
                QStringLiteral(", Codigo as ra_codigo from Calculo where Codigo in (%1)")
                    .arg(Placeholders(count)));
        },
        1,
        {QStringLiteral("calculo")},
        false};
    // The flags are read for every call; the product and calculation rows only when loads is set.
    // The calculation is looked up by reference codes, not by the item codes used for the other
    // two.
    ahead.Read(flag2, codes);
    if (!loads) return;
    ahead.Read(product, codes);
    ahead.Read(calculation, references);
}

}  // namespace quiravo
