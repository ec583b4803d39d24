/*
 * Talks to a Firebird server through the client library's object interface and turns its status
 * vectors, message buffers and blobs into Qt values and exceptions. An attachment keeps statements
 * prepared by SQL text. A run looks up or prepares the text, writes the named binds into the
 * statement's input buffer, executes it inside an open transaction and decodes the output buffer
 * row by row. Its calls share one status object that is cleared before the next call, so an error
 * has to be copied out before any cleanup. Transactions point back to their attachment, which must
 * outlive them.
 */
#include "data/FbClient.h"

#include <firebird/Interface.h>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlField>
#include <QStringList>
#include <QTime>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace quiravo::fb {

using namespace Firebird;

namespace {

// Atomic, so attachments opened on different threads still get distinct serials. Numbering starts
// at 1, which means 0 is never handed out at the start of a process.
std::atomic<quint64> nextSerial{1};

// The client library's master interface, once for the process.
IMaster* Master() {
    // A function-local static is initialised once even when several threads arrive together, so no
    // explicit start-up call is needed.
    static IMaster* const master = fb_get_master_interface();
    return master;
}

// Statement texts an attachment keeps prepared; past this many (texts built from values
// would be a fault of their own) the oldest go.
constexpr int kPreparedLimit = 400;

// Multiplies step by step instead of calling pow, which keeps small powers exact: 3 gives 1 * 10 *
// 10 * 10 = 1000. Zero or a negative exponent gives 1, so callers pass the negated scale.
double PowerOfTen(int exponent) {
    double factor = 1;
    for (int i = 0; i < exponent; ++i) factor *= 10;
    return factor;
}

// The day Firebird counts its dates from.
const QDate kBaseDate(1858, 11, 17);

// A value the caller meant as SQL null: an empty variant, or a null string, byte array,
// date or time in it.
bool IsNullValue(const QVariant& value) {
    // In Qt 6 this is true for an empty variant but does not ask the contained value, so a variant
    // holding a null QString gets past it. The switch below asks the value itself. An empty but
    // non-null string is not null here and is bound as empty text.
    if (value.isNull()) return true;
    switch (value.typeId()) {
        case QMetaType::QString:
            return value.toString().isNull();
        case QMetaType::QByteArray:
            return value.toByteArray().isNull();
        case QMetaType::QDate:
            return value.toDate().isNull();
        case QMetaType::QTime:
            return value.toTime().isNull();
        case QMetaType::QDateTime:
            return value.toDateTime().isNull();
        default:
            return false;
    }
}

// The status vector's error codes (the isc_arg_gds entries).
std::vector<long> ErrorCodes(IStatus* status) {
    // The vector is a flat list of kind and value pairs closed by isc_arg_end. For {isc_arg_gds,
    // code, isc_arg_string, pointer, isc_arg_end} the loop takes the code, steps over the string
    // and stops. A null vector gives an empty list.
    std::vector<long> codes;
    const intptr_t* v = status->getErrors();
    while (v && *v != isc_arg_end) {
        const intptr_t kind = v[0];
        if (kind == isc_arg_gds) codes.push_back(static_cast<long>(v[1]));
        // A counted string takes three slots (kind, length, pointer), the other kinds two. A wrong
        // step would read a pointer or a length as the next kind and lose the end mark.
        v += kind == isc_arg_cstring ? 3 : 2;
    }
    return codes;
}

// What the operating system said, as the status vector carries it.
std::vector<ServerError::SystemError> SystemErrorsOf(IStatus* status) {
    // Operating system codes are kept with a flag telling Windows from Unix numbering and no text.
    // Text the library already interpreted is kept with code 0. The strings are copied, so the
    // result stays valid after the status is disposed.
    std::vector<ServerError::SystemError> system;
    const intptr_t* v = status->getErrors();
    while (v && *v != isc_arg_end) {
        const intptr_t kind = v[0];
        if (kind == isc_arg_unix || kind == isc_arg_win32)
            system.push_back({kind == isc_arg_win32, static_cast<long>(v[1]), QString()});
        else if (kind == isc_arg_interpreted && v[1])
            system.push_back({false, 0, QString::fromUtf8(reinterpret_cast<const char*>(v[1]))});
        v += kind == isc_arg_cstring ? 3 : 2;
    }
    return system;
}

// Formats the whole status into a fixed buffer of 2048 bytes and flattens it to one line for
// messages and logs.
QString StatusText(IStatus* status) {
    char text[2048];
    Master()->getUtilInterface()->formatStatus(text, sizeof text, status);
    // One line, the messages of the status vector joined as the ERP's own tools show them.
    QString line = QString::fromUtf8(text).trimmed();
    // The continuation mark goes first, because replacing bare line feeds first would leave no
    // "\n-" to find. "a\n-b\nc" becomes "a - b c".
    line.replace(QLatin1String("\n-"), QLatin1String(" - "));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

// The description of one column or parameter of a prepared statement.
struct Field {
    // Holds the column's alias for output, which is the name rows are read by. Parameters are
    // matched through Prepared::names instead.
    QString name;
    unsigned type = 0;  // without the nullable bit
    // Negative for decimals: with scale -2 the stored integer 1234 means 12.34.
    int scale = 0;
    unsigned subType = 0;
    unsigned length = 0;
    // Byte positions inside the message buffer, where the value and its two-byte null indicator
    // sit. Bind writes there and Decode reads there.
    unsigned offset = 0;
    unsigned nullOffset = 0;
    QMetaType meta;
};

// Picks the Qt type a column shows in a record, for null values too, so it has to agree with what
// Decode produces for the same type and scale. A type it does not know gives an invalid meta type.
// Preparing still succeeds then, and Decode throws only when a non-null value of that type
// arrives.
QMetaType MetaTypeOf(const Field& f) {
    switch (f.type) {
        case SQL_VARYING:
        case SQL_TEXT:
            return QMetaType::fromType<QString>();
        case SQL_SHORT:
        case SQL_LONG:
            // Integers with a negative scale are NUMERIC or DECIMAL columns and come out as
            // double; whole ones keep their integer type.
            return f.scale < 0 ? QMetaType::fromType<double>() : QMetaType::fromType<int>();
        case SQL_INT64:
            return f.scale < 0 ? QMetaType::fromType<double>() : QMetaType::fromType<qlonglong>();
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            return QMetaType::fromType<double>();
        case SQL_TIMESTAMP:
            return QMetaType::fromType<QDateTime>();
        case SQL_TYPE_DATE:
            return QMetaType::fromType<QDate>();
        case SQL_TYPE_TIME:
            return QMetaType::fromType<QTime>();
        case SQL_BOOLEAN:
            return QMetaType::fromType<bool>();
        case SQL_BLOB:
            // Blob subtype 1 is text and is decoded from UTF-8; other subtypes stay raw bytes.
            return f.subType == 1 ? QMetaType::fromType<QString>()
                                  : QMetaType::fromType<QByteArray>();
        default:
            return QMetaType();
    }
}

// A prepared statement with everything needed to run it again without asking the server: metadata,
// field layouts, reusable buffers and an empty record. It has no destructor that releases the
// interfaces, so it must be destroyed through Impl::Free, not by a plain delete once the statement
// exists.
struct Prepared {
    IStatement* statement = nullptr;
    IMessageMetadata* input = nullptr;
    IMessageMetadata* output = nullptr;
    unsigned type = 0;
    // Runs parallel to the input fields; a name used twice in the text stands here twice.
    QStringList names;  // of the `?` in order
    std::vector<Field> in, out;
    std::vector<unsigned char> inBuffer, outBuffer;
    // An empty record with the column names and types, copied for each row so that the fields are
    // not built again.
    QSqlRecord shape;
    // Shared with the outcomes of runs, so the name index survives when the statement itself is
    // freed.
    std::shared_ptr<const ColumnNames> columns;
    // Value of the attachment's use counter at the last request; the smallest one is evicted
    // first.
    quint64 lastUse = 0;
};

}  // namespace

// Hashes a column name without regard to case, so "id" and "ID" meet in the same entry. Whole
// UTF-16 units are mixed in, not bytes, and the multiplication wraps at 32 bits on purpose. Two
// different names can share a hash, which Prepare checks for.
quint32 NameHash(QStringView name) {
    quint32 hash = 2166136261u;  // FNV-1a over the letters in upper case
    for (QChar ch : name) {
        // Plain letters are raised by subtracting 32 ('c' 0x63 becomes 'C' 0x43), and only units
        // from 0x80 up pay for the Unicode lookup. Lookups must use this same function or they
        // will miss.
        char16_t unit = ch.unicode();
        if (unit >= u'a' && unit <= u'z')
            unit = static_cast<char16_t>(unit - (u'a' - u'A'));
        else if (unit >= 0x80)
            unit = ch.toUpper().unicode();
        // The order is what makes this the 1a form: first the exclusive or, then the
        // multiplication.
        hash = (hash ^ unit) * 16777619u;
    }
    return hash;
}

// The codes are what the predicates below test. Errors raised by this program pass an empty list,
// so none of the predicates holds for them.
ServerError::ServerError(const QString& text, std::vector<long> codes,
                         std::vector<SystemError> system)
    : DatabaseError(text), codes_(std::move(codes)), system_(std::move(system)) {}

// Serves callers that hold a raw status vector rather than a status object. A temporary status
// lends the vector the same formatting and decoding as errors from the object interface.
ServerError ServerError::FromStatusVector(const intptr_t* vector) {
    IStatus* status = Master()->getStatus();
    status->setErrors(vector);
    // Text, codes and system errors are copied into the exception before the status is disposed,
    // since the vector may point at strings the status owns.
    ServerError error(StatusText(status), ErrorCodes(status), SystemErrorsOf(status));
    status->dispose();
    return error;
}

// Reads the client library's own setting and accepts it only between 1 and 86399 seconds, that is,
// under a day. Anything else, such as 0 or a negative number, answers 180.
int ClientConnectTimeoutSeconds() {
    IFirebirdConf* conf = Master()->getConfigManager()->getFirebirdConf();
    const ISC_INT64 seconds = conf->asInteger(conf->getKey("ConnectionTimeout"));
    // The configuration interface is reference counted and has to be given back after the value is
    // read.
    conf->release();
    return seconds > 0 && seconds < 86400 ? static_cast<int>(seconds) : 180;
}

// Searches the whole chain, not just the first code, because the server often puts a general code
// first and the specific cause after it.
bool ServerError::Has(long code) const {
    return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
}

bool ServerError::LockTimedOut() const {
    return Has(isc_lock_timeout);
}

bool ServerError::UpdateConflict() const {
    return Has(isc_update_conflict);
}

// True when one of the listed codes stands anywhere in the chain. They cover the broken network,
// the shut down server or database and the handle that is no longer valid, cases where repeating
// the statement on the same attachment cannot work.
bool ServerError::ConnectionLost() const {
    static constexpr long kGone[] = {
        isc_network_error,        // "Unable to complete network request to host"
        isc_net_read_err,         // "Error reading data from the connection"
        isc_net_write_err,        // "Error writing data to the connection"
        isc_conn_lost,            // "Connection lost to pipe server"
        isc_lost_db_connection,   // "Connection lost to database"
        isc_att_shutdown,         // "connection shutdown"
        isc_shutdown,             // "database ... shutdown"
        isc_net_server_shutdown,  // "Server shutdown"
        isc_bad_db_handle,        // "invalid database handle (no active connection)"
    };
    return std::any_of(std::begin(kGone), std::end(kGone), [this](long code) { return Has(code); });
}

// Owns the attachment handle and its prepared statements. The single status is reused by nearly
// every call, so calls on one attachment must not overlap; Cancel is the exception and brings its
// own status.
struct Attachment::Impl {
    // Declared ahead of the wrapper because members are initialised in this order and the wrapper
    // is built on it.
    IStatus* raw = Master()->getStatus();
    CheckStatusWrapper status{raw};
    IAttachment* attachment = nullptr;
    // Keyed by the exact SQL text; a difference in spacing or case is another statement. A null
    // entry exists only while Prepare is filling it.
    QHash<QString, Prepared*> prepared;
    // Outlives the statements themselves, so the kind of a text stays known after it was freed or
    // evicted.
    QHash<QString, unsigned> types;  // statement kind of every text prepared so far
    quint64 uses = 0;

    ~Impl() {
        // Statements go before the detach because they belong to the attachment, and the status
        // goes last because freeing and detaching both report into it.
        for (Prepared* p : std::as_const(prepared)) Free(p);
        prepared.clear();
        if (attachment) {
            attachment->detach(S());
            // A successful detach also gives up the interface. After a failed one the reference is
            // still held and must be released here.
            if (Failed()) attachment->release();
        }
        raw->dispose();
    }

    // Clears the status and hands it to the next call. Whatever error it held is gone afterwards,
    // so code that cleans up after a failure first copies the text and codes.
    CheckStatusWrapper* S() {
        status.init();
        return &status;
    }
    // Looks only at the error bit; a status carrying nothing but warnings does not count as
    // failed.
    bool Failed() { return (status.getState() & IStatus::STATE_ERRORS) != 0; }
    [[noreturn]] void Throw() { throw ServerError(StatusText(&status), ErrorCodes(&status)); }
    void Check() {
        if (Failed()) Throw();
    }

    // Releases whatever was obtained so far, so it also serves a statement whose preparation
    // stopped halfway. It overwrites the shared status. The caller must have taken the entry out
    // of the hash or do so right after, or a dangling pointer stays behind.
    void Free(Prepared* p) {
        if (p->input) p->input->release();
        if (p->output) p->output->release();
        if (p->statement) {
            p->statement->free(S());
            if (Failed()) p->statement->release();
        }
        delete p;
    }

    // Reads the layout of all columns or parameters once, so that running the statement needs no
    // more metadata calls. It throws on the first failure and leaves that error in the status.
    std::vector<Field> Describe(IMessageMetadata* metadata) {
        std::vector<Field> fields(metadata->getCount(S()));
        Check();
        for (unsigned i = 0; i < fields.size(); ++i) {
            Field& f = fields[i];
            f.name = QString::fromUtf8(metadata->getAlias(S(), i));
            // The lowest bit of an SQL type code says nullable: 497 is a nullable SQL_LONG, 496
            // after the mask. Without the mask the switches on the type would miss nullable
            // columns.
            f.type = metadata->getType(S(), i) & ~1u;
            f.scale = metadata->getScale(S(), i);
            f.subType = static_cast<unsigned>(metadata->getSubType(S(), i));
            f.length = metadata->getLength(S(), i);
            f.offset = metadata->getOffset(S(), i);
            f.nullOffset = metadata->getNullOffset(S(), i);
            Check();
            f.meta = MetaTypeOf(f);
        }
        return fields;
    }

    // Returns the cached statement for this text or prepares and describes a new one. The
    // reference stays valid until the entry is forgotten or evicted, and a later call with another
    // text can evict it. On failure the placeholder entry is removed again, so the next attempt
    // starts afresh.
    Prepared& Prepare(ITransaction* transaction, const QString& sql) {
        // Indexing inserts a null pointer for a new text; the failure paths below have to remove
        // it.
        Prepared*& slot = prepared[sql];
        if (slot) {
            slot->lastUse = ++uses;
            return *slot;
        }
        auto p = std::make_unique<Prepared>();
        const auto [text, names] = Attachment::Positional(sql);
        p->names = names;
        // Length 0 tells the library that the text ends at its zero byte. Prefetching brings the
        // metadata along with the prepare, which spares round trips for the type and layout
        // questions that follow.
        p->statement = attachment->prepare(S(), transaction, 0, text.constData(), SQL_DIALECT_V6,
                                           IStatement::PREPARE_PREFETCH_METADATA);
        // No statement exists yet, so the unique pointer can simply delete the structure.
        if (Failed()) {
            prepared.remove(sql);
            Throw();
        }
        // From here on interfaces are held, and those need Free. The error is copied first because
        // Free clears the status it stands in.
        auto fail = [&] {
            const ServerError error(StatusText(&status), ErrorCodes(&status));
            Free(p.release());
            prepared.remove(sql);
            throw error;
        };
        p->type = p->statement->getType(S());
        if (Failed()) fail();
        // At most 4 * 400 = 1600 texts are remembered. Beyond that a new text still runs, but
        // KnownSelect has no answer for it.
        if (types.size() < 4 * kPreparedLimit) types.insert(sql, p->type);
        p->input = p->statement->getInputMetadata(S());
        if (Failed()) fail();
        p->output = p->statement->getOutputMetadata(S());
        if (Failed()) fail();
        try {
            p->in = Describe(p->input);
            p->out = Describe(p->output);
        } catch (const ServerError&) {
            // The status still holds the error Describe reported, so the same path can build the
            // exception again and release the statement.
            fail();
        }
        // Sized once to the message length of the metadata and reused by every run, which makes a
        // prepared statement unfit for two runs at once.
        p->inBuffer.resize(p->input->getMessageLength(S()));
        p->outBuffer.resize(p->output->getMessageLength(S()));
        auto columns = std::make_shared<ColumnNames>();
        for (int i = 0; i < static_cast<int>(p->out.size()); ++i) {
            const Field& f = p->out[i];
            p->shape.append(QSqlField(f.name, f.meta));
            const quint32 hash = NameHash(f.name);
            // Columns are indexed by the hash of their name. For ID, NAME, ID the entry of ID
            // stays 0, so the first of equal names wins. If two different names share a hash the
            // entry becomes -1, and it stays -1 for further columns, so a collision never yields
            // the wrong column.
            const auto same = columns->constFind(hash);
            if (same == columns->constEnd())
                columns->insert(hash, i);
            else if (*same < 0 || p->out[*same].name.compare(f.name, Qt::CaseInsensitive) != 0)
                columns->insert(hash, -1);
        }
        p->columns = std::move(columns);
        p->lastUse = ++uses;
        // The placeholder of the new text already counts: with 400 kept statements the size is 401
        // here and one of them goes.
        if (prepared.size() > kPreparedLimit) Evict(p.get());
        Prepared* const kept = p.release();
        prepared[sql] = kept;  // the eviction may have moved the slot
        return *kept;
    }

    // Takes the entry out before freeing it, so the hash never holds a freed pointer. An unknown
    // text does nothing.
    void Forget(const QString& sql) {
        Prepared* p = prepared.take(sql);
        if (p) Free(p);
    }

    // Frees the statement used longest ago (not `keep`).
    void Evict(const Prepared* keep) {
        // A linear search over at most a few hundred entries, run only when the limit is passed.
        // Null entries are skipped because the text being prepared still has one.
        auto oldest = prepared.end();
        for (auto it = prepared.begin(); it != prepared.end(); ++it)
            if (it.value() && it.value() != keep &&
                (oldest == prepared.end() || it.value()->lastUse < oldest.value()->lastUse))
                oldest = it;
        if (oldest == prepared.end()) return;
        Free(oldest.value());
        prepared.erase(oldest);
    }

    [[noreturn]] void BindFailure(const QString& name, const QString& what) {
        // The empty code list marks an error found here rather than by the server, so it is not
        // taken for a lost connection or a lock conflict.
        throw ServerError(QStringLiteral("Parâmetro :%1 %2").arg(name, what), {});
    }

    // Writes the values into the input buffer at the offsets the server gave, converted to the
    // type of the parameter and not of the variant. Values that do not fit or do not convert raise
    // an error naming the parameter, before the statement is executed. The transaction is needed
    // because blobs are created on the way.
    void Bind(Prepared& p, ITransaction* transaction, const Binds& binds) {
        // The buffer still holds the values of the previous run.
        std::fill(p.inBuffer.begin(), p.inBuffer.end(), 0);
        for (size_t i = 0; i < p.in.size(); ++i) {
            const Field& f = p.in[i];
            const QString name = p.names.value(static_cast<int>(i));
            QVariant value;  // unbound: null
            // Names match without regard to case. The loop does not stop at a hit, so the last of
            // several binds with the same name counts. A name without a bind is sent as null
            // rather than refused.
            for (const auto& [bound, v] : binds)
                if (bound.compare(name, Qt::CaseInsensitive) == 0) value = v;
            unsigned char* at = p.inBuffer.data() + f.offset;
            auto* null = reinterpret_cast<short*>(p.inBuffer.data() + f.nullOffset);
            // Tested before the type switch, so a null never reaches the conversions, which would
            // turn it into 0 or an empty string.
            if (IsNullValue(value)) {
                *null = -1;
                // An indicator of -1 means null, and the value bytes stay zero.
                continue;
            }
            *null = 0;
            switch (f.type) {
                case SQL_VARYING:
                case SQL_TEXT: {
                    const QByteArray text = value.toString().toUtf8();
                    // The limit is in bytes of UTF-8, not characters: "ação" has four characters
                    // and takes six bytes.
                    if (static_cast<unsigned>(text.size()) > f.length)
                        BindFailure(name,
                                    QStringLiteral("longo demais: %1 bytes, o campo aceita %2")
                                        .arg(text.size())
                                        .arg(f.length));
                    if (f.type == SQL_VARYING) {
                        // A varying field starts with its length in two bytes, followed by the
                        // text without a terminator. The check above keeps the length within the
                        // field.
                        const auto size = static_cast<unsigned short>(text.size());
                        std::memcpy(at, &size, sizeof size);
                        std::memcpy(at + sizeof size, text.constData(), size);
                    } else {
                        // A fixed-length field has no length of its own, so the rest is filled
                        // with blanks, not with the zero bytes of the cleared buffer.
                        std::memset(at, ' ', f.length);
                        std::memcpy(at, text.constData(), text.size());
                    }
                    break;
                }
                case SQL_SHORT:
                case SQL_LONG:
                case SQL_INT64: {
                    qint64 whole = 0;
                    if (f.scale < 0) {
                        // Shifts the decimal point and rounds to the nearest unit: 12.34 at scale
                        // -2 gives 1234.5 after adding the half, and floor makes it 1234. Exact
                        // halves go upward, so -0.25 at scale -1 becomes -2.
                        const double scaled =
                            std::floor(value.toDouble() * PowerOfTen(-f.scale) + 0.5);
                        // Converting a double outside the 64-bit range to an integer is undefined,
                        // so infinity, NaN and anything from 9.2e18 up is refused while still a
                        // double. The largest 64-bit value is about 9.22e18.
                        if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18)
                            BindFailure(name, QStringLiteral("fora do intervalo do campo"));
                        whole = static_cast<qint64>(scaled);
                    } else {
                        bool ok = false;
                        whole = value.toLongLong(&ok);
                        if (!ok && value.typeId() != QMetaType::Bool)
                            BindFailure(name, QStringLiteral("não é um número: \"%1\"")
                                                  .arg(value.toString().left(40)));
                    }
                    if (f.type == SQL_SHORT) {
                        // Checked before narrowing, which would otherwise wrap silently: 40000
                        // would be stored as -25536.
                        if (whole < std::numeric_limits<short>::min() ||
                            whole > std::numeric_limits<short>::max())
                            BindFailure(name, QStringLiteral("fora do intervalo do campo"));
                        const auto v = static_cast<short>(whole);
                        // Copied bytewise, as with the other types, because the buffer is an array
                        // of bytes and the copy avoids reading or writing it through a pointer of
                        // another type.
                        std::memcpy(at, &v, sizeof v);
                    } else if (f.type == SQL_LONG) {
                        if (whole < std::numeric_limits<ISC_LONG>::min() ||
                            whole > std::numeric_limits<ISC_LONG>::max())
                            BindFailure(name, QStringLiteral("fora do intervalo do campo"));
                        const auto v = static_cast<ISC_LONG>(whole);
                        std::memcpy(at, &v, sizeof v);
                    } else {
                        const auto v = static_cast<ISC_INT64>(whole);
                        std::memcpy(at, &v, sizeof v);
                    }
                    break;
                }
                case SQL_FLOAT: {
                    const float v = value.toFloat();
                    std::memcpy(at, &v, sizeof v);
                    break;
                }
                case SQL_DOUBLE:
                case SQL_D_FLOAT: {
                    const double v = value.toDouble();
                    std::memcpy(at, &v, sizeof v);
                    break;
                }
                case SQL_TIMESTAMP: {
                    const QDateTime t = value.toDateTime();
                    // Catches values that are not null but do not convert, such as a text that is
                    // no date; without it a meaningless day number would be sent.
                    if (!t.isValid()) BindFailure(name, QStringLiteral("não é uma data e hora"));
                    ISC_TIMESTAMP v;
                    // Days since the base date: 18 November 1858 is 1, and earlier dates are
                    // negative. The date and time are taken as the value shows them, without a
                    // time zone conversion.
                    v.timestamp_date = static_cast<ISC_DATE>(kBaseDate.daysTo(t.date()));
                    // Firebird counts time in ten-thousandths of a second, so milliseconds are
                    // multiplied by 10: one second after midnight is 1000 ms and is stored as
                    // 10000.
                    v.timestamp_time = static_cast<ISC_TIME>(QTime(0, 0).msecsTo(t.time()) * 10);
                    std::memcpy(at, &v, sizeof v);
                    break;
                }
                case SQL_TYPE_DATE: {
                    const QDate d = value.toDate();
                    if (!d.isValid()) BindFailure(name, QStringLiteral("não é uma data"));
                    const auto v = static_cast<ISC_DATE>(kBaseDate.daysTo(d));
                    std::memcpy(at, &v, sizeof v);
                    break;
                }
                case SQL_TYPE_TIME: {
                    const QTime t = value.toTime();
                    if (!t.isValid()) BindFailure(name, QStringLiteral("não é uma hora"));
                    const auto v = static_cast<ISC_TIME>(QTime(0, 0).msecsTo(t) * 10);
                    std::memcpy(at, &v, sizeof v);
                    break;
                }
                case SQL_BOOLEAN: {
                    const FB_BOOLEAN v = value.toBool() ? FB_TRUE : FB_FALSE;
                    std::memcpy(at, &v, sizeof v);
                    break;
                }
                case SQL_BLOB: {
                    // Byte arrays go unchanged; anything else is sent as UTF-8 text, whatever the
                    // subtype of the blob.
                    const QByteArray bytes = value.typeId() == QMetaType::QByteArray
                                                 ? value.toByteArray()
                                                 : value.toString().toUtf8();
                    ISC_QUAD id;
                    // The message carries only the blob's id. The blob is created in the same
                    // transaction that executes the statement, since the id of a new blob means
                    // nothing outside it. Empty content still creates a blob, which is different
                    // from null.
                    IBlob* blob = attachment->createBlob(S(), transaction, &id, 0, nullptr);
                    Check();
                    for (qsizetype done = 0; done < bytes.size();) {
                        // One segment can hold less than 64 KiB, so the content is cut: 70000
                        // bytes go as 32768, 32768 and 4464.
                        const auto part =
                            static_cast<unsigned>(std::min<qsizetype>(bytes.size() - done, 32768));
                        blob->putSegment(S(), part, bytes.constData() + done);
                        if (Failed()) {
                            // Copied before the cancel, which clears the status. Cancelling
                            // discards the unfinished blob.
                            const ServerError error(StatusText(&status), ErrorCodes(&status));
                            blob->cancel(S());
                            throw error;
                        }
                        done += part;
                    }
                    // The id may be used only after the blob was closed without an error.
                    blob->close(S());
                    Check();
                    std::memcpy(at, &id, sizeof id);
                    break;
                }
                default:
                    BindFailure(
                        name,
                        QStringLiteral("de um tipo que o programa não envia (%1)").arg(f.type));
            }
        }
    }

    // Collects the whole blob in memory, segment by segment. The id belongs to a row of this
    // attachment, and the transaction must still be open.
    QVariant ReadBlob(ITransaction* transaction, const ISC_QUAD& id, bool text) {
        IBlob* blob =
            attachment->openBlob(S(), transaction, const_cast<ISC_QUAD*>(&id), 0, nullptr);
        Check();
        QByteArray bytes;
        char buffer[32768];
        for (;;) {
            unsigned length = 0;
            const int result = blob->getSegment(S(), sizeof buffer, buffer, &length);
            // RESULT_SEGMENT means that the segment was longer than the buffer and its rest
            // follows with the next call, so both results carry data to append.
            if (result == IStatus::RESULT_OK || result == IStatus::RESULT_SEGMENT) {
                bytes.append(buffer, length);
                continue;
            }
            if (result == IStatus::RESULT_NO_DATA) break;
            const ServerError error(StatusText(&status), ErrorCodes(&status));
            blob->close(S());
            throw error;
        }
        blob->close(S());
        Check();
        // Converted only when complete, because a character of several bytes may be split between
        // two segments.
        if (text) return QString::fromUtf8(bytes);
        return bytes;
    }

    // Builds a record from the output buffer. It has to run before the next fetch, which
    // overwrites that buffer. Blobs are read from the server here, so decoding can fail with a
    // server error even though the fetch succeeded.
    QSqlRecord Decode(const Prepared& p, ITransaction* transaction) {
        QSqlRecord record = p.shape;
        const unsigned char* buffer = p.outBuffer.data();
        for (size_t i = 0; i < p.out.size(); ++i) {
            const Field& f = p.out[i];
            const int column = static_cast<int>(i);
            if (*reinterpret_cast<const short*>(buffer + f.nullOffset)) {
                // A null keeps the type of its column instead of becoming an empty variant without
                // a type.
                record.setValue(column, QVariant(f.meta));
                continue;
            }
            const unsigned char* at = buffer + f.offset;
            // The argument only supplies the type; its value is overwritten by the bytes of the
            // column.
            auto read = [at](auto v) {
                std::memcpy(&v, at, sizeof v);
                return v;
            };
            auto scaled = [&f](qint64 whole) -> QVariant {
                // The reverse of the scaling in Bind: 1234 at scale -2 is 1234 / 100 = 12.34.
                if (f.scale < 0) return double(whole) / PowerOfTen(-f.scale);
                return QVariant();
            };
            QVariant value;
            switch (f.type) {
                case SQL_VARYING: {
                    const auto size = read(static_cast<unsigned short>(0));
                    // The text starts after the two length bytes, and only the stated length
                    // counts. What lies behind it can be left over from an earlier, longer row.
                    value = QString::fromUtf8(reinterpret_cast<const char*>(at) + 2, size);
                    break;
                }
                case SQL_TEXT:
                    value = QString::fromUtf8(reinterpret_cast<const char*>(at), f.length);
                    break;
                case SQL_SHORT: {
                    const short v = read(short(0));
                    value = f.scale < 0 ? scaled(v) : QVariant(int(v));
                    break;
                }
                case SQL_LONG: {
                    const ISC_LONG v = read(ISC_LONG(0));
                    value = f.scale < 0 ? scaled(v) : QVariant(int(v));
                    break;
                }
                case SQL_INT64: {
                    const ISC_INT64 v = read(ISC_INT64(0));
                    value = f.scale < 0 ? scaled(v) : QVariant(qlonglong(v));
                    break;
                }
                case SQL_FLOAT:
                    value = double(read(0.0f));
                    break;
                case SQL_DOUBLE:
                case SQL_D_FLOAT:
                    value = read(0.0);
                    break;
                case SQL_TIMESTAMP: {
                    const ISC_TIMESTAMP v = read(ISC_TIMESTAMP{});
                    // Divided by 10 to get milliseconds, which drops the last digit: 432005678
                    // becomes 43200567 ms, that is 12:00:00.567.
                    value = QDateTime(kBaseDate.addDays(v.timestamp_date),
                                      QTime(0, 0).addMSecs(int(v.timestamp_time / 10)));
                    break;
                }
                case SQL_TYPE_DATE:
                    value = kBaseDate.addDays(read(ISC_DATE(0)));
                    break;
                case SQL_TYPE_TIME:
                    value = QTime(0, 0).addMSecs(int(read(ISC_TIME(0)) / 10));
                    break;
                case SQL_BOOLEAN:
                    value = read(FB_BOOLEAN(0)) != FB_FALSE;
                    break;
                case SQL_BLOB:
                    value = ReadBlob(transaction, read(ISC_QUAD{}), f.subType == 1);
                    break;
                default:
                    // Reached only for a value that is not null, because nulls were handled before
                    // the switch.
                    throw ServerError(QStringLiteral("A coluna %1 é de um tipo que o programa "
                                                     "não lê (%2)")
                                          .arg(f.name)
                                          .arg(f.type),
                                      {});
            }
            record.setValue(column, value);
        }
        return record;
    }

    // Rows the last run wrote, as the statement's kind counts them.
    int Affected(const Prepared& p) {
        const unsigned char items[] = {isc_info_sql_records};
        unsigned char answer[64] = {};
        // Asks the statement for its record counts. The answer is one outer item holding small
        // items, each with a kind, a two-byte length and a value. A failure or an unexpected
        // answer gives -1, meaning unknown, and does not throw.
        p.statement->getInfo(S(), sizeof items, items, sizeof answer, answer);
        if (Failed() || answer[0] != isc_info_sql_records) return -1;
        long inserted = 0, updated = 0, deleted = 0, selected = 0;
        // Skips the outer item's kind byte and its two length bytes.
        const unsigned char* at = answer + 3;
        const unsigned char* const end = answer + sizeof answer;
        while (at < end && *at != isc_info_end) {
            const unsigned char item = *at++;
            // Both bounds checks keep a cut-off answer from being read past the end of the array;
            // the counts found up to there are used.
            if (at + 2 > end) break;
            const int length = at[0] | (at[1] << 8);
            at += 2;
            if (at + length > end) break;
            long value = 0;
            // Numbers arrive with the lowest byte first: 2C 01 00 00 is 0x2C + (0x01 << 8) = 44 +
            // 256 = 300.
            for (int k = 0; k < length; ++k) value |= long(at[k]) << (8 * k);
            at += length;
            switch (item) {
                case isc_info_req_insert_count:
                    inserted = value;
                    break;
                case isc_info_req_update_count:
                    updated = value;
                    break;
                case isc_info_req_delete_count:
                    deleted = value;
                    break;
                case isc_info_req_select_count:
                    selected = value;
                    break;
                default:
                    break;
            }
        }
        switch (p.type) {
            case isc_info_sql_stmt_insert:
                return int(inserted);
            case isc_info_sql_stmt_update:
                return int(updated);
            case isc_info_sql_stmt_delete:
                return int(deleted);
            case isc_info_sql_stmt_select:
            case isc_info_sql_stmt_select_for_upd:
                return int(selected);
            case isc_info_sql_stmt_exec_procedure:
                // A procedure can write in several ways, so its counts are added up.
                return int(inserted + updated + deleted);
            default:
                return -1;
        }
    }
};

// The source is left without owner and handle, so its destructor does nothing and the transaction
// is ended once.
Transaction::Transaction(Transaction&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)),
      handle_(std::exchange(other.handle_, nullptr)) {}

Transaction& Transaction::operator=(Transaction&& other) noexcept {
    // Assigning to itself must not reach the rollback, which would end the very transaction to be
    // kept. For another source, the transaction held so far is rolled back before the new one is
    // taken over.
    if (this != &other) {
        Rollback();
        owner_ = std::exchange(other.owner_, nullptr);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

// A transaction that was not committed is undone when it leaves scope, also when an exception
// passes through.
Transaction::~Transaction() {
    Rollback();
}

// Ends the transaction and throws if the server refuses. A failed commit is rolled back first, so
// the object is closed either way and must not be used for further statements. Without an open
// transaction it does nothing.
void Transaction::Commit() {
    if (!handle_) return;
    auto* transaction = static_cast<ITransaction*>(handle_);
    Attachment::Impl& impl = *owner_->impl_;
    transaction->commit(impl.S());
    if (!impl.Failed()) {
        handle_ = nullptr;  // a committed transaction's interface is released by commit
        return;
    }
    // Built before the rollback, because that reuses the status and would replace the reason for
    // the failure.
    const ServerError error(StatusText(&impl.status), ErrorCodes(&impl.status));
    Rollback();
    throw error;
}

// May be called repeatedly: the handle is taken out before the server is asked, so the second call
// finds nothing. A failure is not reported, since this also runs in the destructor; only the
// interface is released then.
void Transaction::Rollback() noexcept {
    if (!handle_) return;
    auto* transaction = static_cast<ITransaction*>(std::exchange(handle_, nullptr));
    Attachment::Impl& impl = *owner_->impl_;
    transaction->rollback(impl.S());
    if (impl.Failed()) transaction->release();
}

Attachment::Attachment(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)), serial_(nextSerial++) {}

// Defined here because the owned Impl is a complete type only in this source file.
Attachment::~Attachment() = default;

// Connects with a parameter block holding user, password and character set, and returns the
// attachment or throws with the server's codes and the operating system's errors. A timeout of 0
// or less leaves the client library's own setting in force.
std::unique_ptr<Attachment> Attachment::Open(const QString& path, const QString& user,
                                             const QString& password, int connectTimeoutSeconds) {
    auto impl = std::make_unique<Impl>();
    IUtil* util = Master()->getUtilInterface();
    IXpbBuilder* dpb = util->getXpbBuilder(impl->S(), IXpbBuilder::DPB, nullptr, 0);
    impl->Check();
    QByteArray secret = password.toUtf8();
    dpb->insertString(impl->S(), isc_dpb_user_name, user.toUtf8().constData());
    dpb->insertString(impl->S(), isc_dpb_password, secret.constData());
    // Text travels as UTF-8 in both directions, which the conversions in Bind and Decode rely on.
    dpb->insertString(impl->S(), isc_dpb_lc_ctype, "UTF8");
    if (connectTimeoutSeconds > 0)
        dpb->insertInt(impl->S(), isc_dpb_connect_timeout, connectTimeoutSeconds);
    // Overwritten as soon as the block has its own copy, before the connection attempt, which may
    // take long.
    secret.fill('\0');
    const QByteArray file = path.toUtf8();
    impl->attachment = Master()->getDispatcher()->attachDatabase(
        impl->S(), file.constData(), dpb->getBufferLength(&impl->status),
        dpb->getBuffer(&impl->status));
    // Everything about the failure is copied at once, because the exception is thrown only after
    // the block has been cleared and disposed.
    const bool failed = impl->Failed();
    const QString text = failed ? StatusText(&impl->status) : QString();
    const std::vector<long> codes = failed ? ErrorCodes(&impl->status) : std::vector<long>();
    const std::vector<ServerError::SystemError> system =
        failed ? SystemErrorsOf(&impl->status) : std::vector<ServerError::SystemError>();
    // The parameter block held the password: cleared before it goes back to the library.
    {
        // A separate status, so that clearing the block does not touch the attachment's own.
        CheckStatusWrapper local(Master()->getStatus());
        const unsigned length = dpb->getBufferLength(&local);
        auto* buffer = const_cast<unsigned char*>(dpb->getBuffer(&local));
        if (buffer) std::memset(buffer, 0, length);
        local.dispose();
    }
    dpb->dispose();
    if (failed) {
        // Keeps the destructor of Impl from detaching a connection that was never made.
        impl->attachment = nullptr;
        throw ServerError(text, codes, system);
    }
    return std::unique_ptr<Attachment>(new Attachment(std::move(impl)));
}

// Starts a transaction of one of two kinds. The returned object keeps a plain pointer to this
// attachment, so it has to be finished before the attachment is destroyed.
Transaction Attachment::Begin(TransactionKind kind) {
    IUtil* util = Master()->getUtilInterface();
    IXpbBuilder* tpb = util->getXpbBuilder(impl_->S(), IXpbBuilder::TPB, nullptr, 0);
    impl_->Check();
    // Readers see the latest committed version of each record and do not wait for writers. Writers
    // work on a snapshot taken at the start and wait when another transaction holds a record.
    if (kind == TransactionKind::Read) {
        for (unsigned char tag :
             {isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait})
            tpb->insertTag(impl_->S(), tag);
    } else {
        for (unsigned char tag : {isc_tpb_write, isc_tpb_concurrency, isc_tpb_wait})
            tpb->insertTag(impl_->S(), tag);
    }
    const unsigned length = tpb->getBufferLength(impl_->S());
    const unsigned char* buffer = tpb->getBuffer(impl_->S());
    ITransaction* handle = impl_->attachment->startTransaction(impl_->S(), length, buffer);
    // Copied before the parameter block is disposed, so the block is released on both paths before
    // the throw.
    const bool failed = impl_->Failed();
    const QString text = failed ? StatusText(&impl_->status) : QString();
    const std::vector<long> codes = failed ? ErrorCodes(&impl_->status) : std::vector<long>();
    tpb->dispose();
    if (failed) throw ServerError(text, codes);
    Transaction transaction;
    transaction.owner_ = this;
    transaction.handle_ = handle;
    return transaction;
}

// Prepares the text if necessary and leaves it in the cache, so a following Run does not prepare
// it again. A select for update counts as false here, although Run reads it through a cursor.
bool Attachment::IsSelect(Transaction& transaction, const QString& sql) {
    const Prepared& p = impl_->Prepare(static_cast<ITransaction*>(transaction.handle_), sql);
    return p.type == isc_info_sql_stmt_select;
}

// Answers from memory, without a transaction or the server. No value means the kind is not
// recorded, not that the text is no select.
std::optional<bool> Attachment::KnownSelect(const QString& sql) const {
    const auto it = impl_->types.constFind(sql);
    if (it == impl_->types.constEnd()) return std::nullopt;
    return *it == isc_info_sql_stmt_select;
}

// Runs one statement. With wantRows the decoded rows are returned and the count is left alone;
// without it the rows stay empty and the count is filled. Errors leave as exceptions after the
// cursor has been closed.
Outcome Attachment::Run(Transaction& transaction, const QString& sql, const Binds& binds,
                        bool wantRows, bool keepWrite) {
    auto* tx = static_cast<ITransaction*>(transaction.handle_);
    if (!tx) throw ServerError(QStringLiteral("Nenhuma transação aberta"), {});
    Impl& impl = *impl_;
    Prepared& p = impl.Prepare(tx, sql);
    const bool select =
        p.type == isc_info_sql_stmt_select || p.type == isc_info_sql_stmt_select_for_upd;
    // A statement that writes is freed after its run unless the caller keeps it for the
    // rest of its action (see the declaration).
    struct Drop {
        Impl& impl;
        const QString& sql;
        bool active;
        // A destructor, so the statement is dropped on the error paths as well. It fires at the
        // end of the function, after the output has been decoded and the count asked for, both of
        // which still need the statement.
        ~Drop() {
            if (active) impl.Forget(sql);
        }
    } drop{impl, sql, !select && !keepWrite};
    impl.Bind(p, tx, binds);
    // A statement without parameters gets neither metadata nor buffer.
    IMessageMetadata* input = p.in.empty() ? nullptr : p.input;
    unsigned char* inBuffer = p.in.empty() ? nullptr : p.inBuffer.data();
    Outcome outcome;
    outcome.names = p.columns;
    if (select) {
        IResultSet* cursor = p.statement->openCursor(impl.S(), tx, input, inBuffer, p.output, 0);
        impl.Check();
        // Same order as elsewhere: copy the error, close the cursor, then throw. If closing fails
        // too, the interface is still held and is released by hand.
        auto fail = [&] {
            const ServerError error(StatusText(&impl.status), ErrorCodes(&impl.status));
            cursor->close(impl.S());
            if (impl.Failed()) cursor->release();
            throw error;
        };
        for (;;) {
            const int result = cursor->fetchNext(impl.S(), p.outBuffer.data());
            if (result == IStatus::RESULT_NO_DATA) break;
            if (result != IStatus::RESULT_OK) fail();
            // The rows are still fetched to the end, because the server counts selected records as
            // they are fetched.
            if (!wantRows) continue;
            try {
                outcome.rows.append(impl.Decode(p, tx));
            } catch (const ServerError& error) {
                // A value that cannot be decoded ends the run, and the open cursor must not be
                // left behind. The rethrow passes on the original error, which does not depend on
                // the status being reused by the close.
                cursor->close(impl.S());
                if (impl.Failed()) cursor->release();
                throw;
            }
        }
        cursor->close(impl.S());
        if (impl.Failed()) {
            cursor->release();
            impl.Throw();
        }
        if (!wantRows) outcome.affected = impl.Affected(p);
        return outcome;
    }
    // Columns without a cursor come from a returning clause or an executed procedure: a single
    // row, placed in the buffer by the execution itself.
    const bool hasOutput = !p.out.empty();
    p.statement->execute(impl.S(), tx, input, inBuffer, hasOutput ? p.output : nullptr,
                         hasOutput ? p.outBuffer.data() : nullptr);
    impl.Check();
    if (wantRows && hasOutput) outcome.rows.append(impl.Decode(p, tx));
    if (!wantRows) outcome.affected = impl.Affected(p);
    return outcome;
}

// Asks the server to break off the operation in progress, which then fails in the call that is
// waiting for it. It uses its own status because that call may be writing to the shared one from
// another thread. The outcome of the request is not reported.
void Attachment::Cancel() {
    CheckStatusWrapper local(Master()->getStatus());
    impl_->attachment->cancelOperation(&local, fb_cancel_raise);
    local.dispose();
}

// Frees the kept statements other than plain selects, including those Run was told to keep and
// selects for update. The texts are gathered first because Forget removes entries and would upset
// the iteration.
void Attachment::ReleaseWrites() {
    QStringList writes;
    for (auto it = impl_->prepared.cbegin(); it != impl_->prepared.cend(); ++it)
        if (it.value() && it.value()->type != isc_info_sql_stmt_select) writes << it.key();
    for (const QString& sql : std::as_const(writes)) impl_->Forget(sql);
}

int Attachment::PreparedCount() const {
    return static_cast<int>(impl_->prepared.size());
}

// Replaces named parameters with question marks and returns their names in order of appearance. "a
// = :X or b = :X" becomes "a = ? or b = ?" with the names X, X, and Bind then fills both places.
// Quoted text and comments are copied untouched, so a colon inside them is not taken for a
// parameter.
std::pair<QByteArray, QStringList> Attachment::Positional(const QString& sql) {
    QString out;
    out.reserve(sql.size());
    QStringList names;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = sql[i];
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            // A doubled quote needs no case of its own: 'it''s' is copied as 'it' and then 's',
            // which gives the same text. Without a closing quote the rest is copied as it is.
            const qsizetype close = sql.indexOf(ch, i + 1);
            const qsizetype end = close < 0 ? n : close + 1;
            out += QStringView(sql).mid(i, end - i);
            // One less than the end, because the loop adds one before the next character; the
            // later branches do the same.
            i = end - 1;
            continue;
        }
        if (ch == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            const qsizetype close = sql.indexOf(QLatin1Char('\n'), i);
            // The line feed stays outside the copied piece and follows as an ordinary character,
            // so the comment still ends where it did.
            const qsizetype end = close < 0 ? n : close;
            out += QStringView(sql).mid(i, end - i);
            i = end - 1;
            continue;
        }
        if (ch == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype close = sql.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype end = close < 0 ? n : close + 2;
            out += QStringView(sql).mid(i, end - i);
            i = end - 1;
            continue;
        }
        qsizetype end = i + 1;
        if (ch == QLatin1Char(':'))
            while (end < n && (sql[end].isLetterOrNumber() || sql[end] == QLatin1Char('_'))) ++end;
        // A colon with no letter, digit or underscore after it is ordinary text and is copied.
        if (ch != QLatin1Char(':') || end == i + 1) {
            out += ch;
            continue;
        }
        names << sql.mid(i + 1, end - i - 1);
        out += QLatin1Char('?');
        i = end - 1;
    }
    return {out.toUtf8(), names};
}

}  // namespace quiravo::fb
