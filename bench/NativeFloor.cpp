/*
 * Runs SQL straight through Firebird's client interfaces on one attachment, giving the time that a
 * program on the same server is compared with. The constructor attaches, builds the two kinds of
 * transaction parameters and prepares a one-row select, which Reads and CommittedEach then repeat.
 * ReplayReads and ReplayWrites run recorded statements instead: each is prepared on first sight
 * and kept, its values are packed into a raw message buffer, and its rows are fetched and dropped.
 * Everything shares one status object, so an instance serves one thread at a time. A step found to
 * have failed ends the process.
 */
#include "NativeFloor.h"

#include <firebird/Interface.h>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QTime>
#include <cmath>
#include <cstring>
#include <vector>

#include "data/FbClient.h"

namespace quiravo::bench {

using namespace Firebird;

namespace {

// CheckStatusWrapper stores errors instead of throwing them, so a failure surfaces only when this
// is called. Warnings alone pass; an error is formatted and ends the process through qFatal, so
// callers need no clean-up path.
void Check(CheckStatusWrapper& status, const char* step) {
    if (!(status.getState() & IStatus::STATE_ERRORS)) return;
    char text[512];
    fb_get_master_interface()->getUtilInterface()->formatStatus(text, sizeof text, &status);
    qFatal("%s: %s", step, text);
}

// A statement kept between executions, with its metadata and one buffer for each direction.
// State::prepared owns it and ~State releases it.
struct Prepared {
    IStatement* statement = nullptr;
    IMessageMetadata* input = nullptr;
    IMessageMetadata* output = nullptr;
    // Parameter names by position: entry i belongs to the i-th parameter of the prepared text.
    QStringList names;
    // Raw messages laid out as the metadata says; sized once at prepare and overwritten by each
    // execution or fetch.
    std::vector<unsigned char> in, out;
};

}  // namespace

// The declaration order matters: master supplies raw, and raw is wrapped by status, so the three
// must be initialised in this sequence.
struct NativeFloor::State {
    QHash<QString, Prepared*> prepared;
    IMaster* master = fb_get_master_interface();
    IStatus* raw = master->getStatus();
    CheckStatusWrapper status{raw};
    IAttachment* attachment = nullptr;
    // This statement, its output metadata and row serve the fixed one-row select; recorded
    // statements live in prepared.
    IStatement* statement = nullptr;
    IMessageMetadata* output = nullptr;
    std::vector<unsigned char> row;
    std::vector<unsigned char> readTpb, writeTpb;

    // Statements go before the attachment they belong to, and the raw status goes last because the
    // calls before it still report into it. The null tests cover members that were never filled.
    ~State() {
        for (Prepared* p : prepared) {
            if (p->input) p->input->release();
            if (p->output) p->output->release();
            if (p->statement) p->statement->free(&status);
            delete p;
        }
        if (output) output->release();
        if (statement) statement->free(&status);
        if (attachment) attachment->detach(&status);
        raw->dispose();
    }

    std::vector<unsigned char> Tpb(std::initializer_list<unsigned char> tags) {
        IXpbBuilder* tpb =
            master->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::TPB, nullptr, 0);
        for (unsigned char tag : tags) tpb->insertTag(&status, tag);
        const unsigned char* buffer = tpb->getBuffer(&status);
        // Copies the bytes out, since the buffer belongs to the builder and is gone after dispose.
        std::vector<unsigned char> out(buffer, buffer + tpb->getBufferLength(&status));
        tpb->dispose();
        return out;
    }

    // `sql` prepared on this attachment the first time, then kept.
    Prepared* Prepare(ITransaction* transaction, const QString& sql) {
        // operator[] inserts a null entry for a new text, and the reference lets the assignment
        // below fill that same entry. The key is the exact SQL text, so even a difference in
        // spacing prepares a second statement.
        Prepared*& p = prepared[sql];
        if (p) return p;
        p = new Prepared;
        const auto [text, names] = quiravo::fb::Attachment::Positional(sql);
        p->names = names;
        // Prefetching brings the metadata back with the prepare itself, so the getters below need
        // no further trips to the server. The statement outlives the transaction it is prepared
        // in.
        p->statement = attachment->prepare(&status, transaction, 0, text.constData(),
                                           SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA);
        Check(status, "prepare");
        p->input = p->statement->getInputMetadata(&status);
        p->output = p->statement->getOutputMetadata(&status);
        p->in.resize(p->input->getMessageLength(&status));
        p->out.resize(p->output->getMessageLength(&status));
        return p;
    }

    ITransaction* Start(const std::vector<unsigned char>& tpb) {
        ITransaction* transaction =
            attachment->startTransaction(&status, static_cast<unsigned>(tpb.size()), tpb.data());
        Check(status, "start transaction");
        return transaction;
    }

    // Opens, fetches one row and closes. There are no parameters, hence the null input, and the
    // output layout found in the constructor is passed in again.
    void RunOnce(ITransaction* transaction) {
        IResultSet* cursor =
            statement->openCursor(&status, transaction, nullptr, nullptr, output, 0);
        Check(status, "open cursor");
        cursor->fetchNext(&status, row.data());
        Check(status, "fetch");
        cursor->close(&status);
        Check(status, "close cursor");
    }
};

NativeFloor::NativeFloor(const QString& path, const QString& user, const QString& password)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    IXpbBuilder* dpb =
        s.master->getUtilInterface()->getXpbBuilder(&s.status, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&s.status, isc_dpb_user_name, user.toUtf8().constData());
    dpb->insertString(&s.status, isc_dpb_password, password.toUtf8().constData());
    dpb->insertString(&s.status, isc_dpb_lc_ctype, "UTF8");  // as the Qt driver attaches
    const QByteArray file = path.toUtf8();
    s.attachment = s.master->getDispatcher()->attachDatabase(
        &s.status, file.constData(), dpb->getBufferLength(&s.status), dpb->getBuffer(&s.status));
    dpb->dispose();
    Check(s.status, "attach");
    // Reads see the latest committed version of a record and do not wait for a writer's pending
    // one.
    s.readTpb = s.Tpb({isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait});
    // Writes run in a snapshot and wait when another transaction holds the record.
    s.writeTpb = s.Tpb({isc_tpb_write, isc_tpb_concurrency, isc_tpb_wait});
    // Needed only for preparing; the statement stays usable after this transaction commits.
    ITransaction* transaction = s.Start(s.readTpb);
    s.statement = s.attachment->prepare(&s.status, transaction, 0, "select 1 from rdb$database",
                                        SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA);
    Check(s.status, "prepare");
    s.output = s.statement->getOutputMetadata(&s.status);
    s.row.resize(s.output->getMessageLength(&s.status));
    transaction->commit(&s.status);
    Check(s.status, "commit");
}

// Defined here, where State is a complete type, as the unique_ptr needs in order to delete it.
NativeFloor::~NativeFloor() = default;

// All executions share one read transaction, so its start and commit are paid once however many
// statements run.
void NativeFloor::Reads(int statements) {
    State& s = *state_;
    ITransaction* transaction = s.Start(s.readTpb);
    for (int i = 0; i < statements; ++i) s.RunOnce(transaction);
    transaction->commit(&s.status);
    Check(s.status, "commit");
}

namespace {

// Packs the named values into the statement's input message in the layout the server described.
// Numbers are scaled, texts cut to the field, and dates and times encoded in Firebird's own form.
void Bind(IUtil* util, CheckStatusWrapper& status, Prepared& p,
          const QList<std::pair<QString, QVariant>>& binds) {
    // The buffer still holds the previous execution's values, so it is cleared first.
    std::fill(p.in.begin(), p.in.end(), 0);
    const unsigned count = p.input->getCount(&status);
    for (unsigned i = 0; i < count; ++i) {
        QVariant value;
        // Names match regardless of case, and the last match wins. A parameter with no matching
        // value stays an invalid QVariant and is sent as null.
        for (const auto& [name, v] : binds)
            if (name.compare(p.names.value(static_cast<int>(i)), Qt::CaseInsensitive) == 0)
                value = v;
        unsigned char* field = p.in.data() + p.input->getOffset(&status, i);
        // The null indicator is a separate two-byte field in the message: -1 for null, 0 for a
        // value.
        auto* null = reinterpret_cast<short*>(p.in.data() + p.input->getNullOffset(&status, i));
        *null = value.isNull() ? -1 : 0;
        if (value.isNull()) continue;
        const int scale = p.input->getScale(&status, i);
        double factor = 1;
        // A negative scale counts decimal places: NUMERIC(15,2) has scale -2, so the factor is 100
        // and 52.9 is sent as 5290. The rounding below matters because 4.35 * 100 falls just under
        // 435 in binary and would otherwise be cut to 434.
        for (int k = 0; k < -scale; ++k) factor *= 10;
        const unsigned length = p.input->getLength(&status, i);
        // The lowest bit of a type code only marks the column as nullable; masking it lets both
        // forms reach the same case.
        switch (p.input->getType(&status, i) & ~1u) {
            case SQL_SHORT: {
                const auto v = static_cast<short>(std::llround(value.toDouble() * factor));
                std::memcpy(field, &v, sizeof v);
                break;
            }
            case SQL_LONG: {
                const auto v = static_cast<ISC_LONG>(std::llround(value.toDouble() * factor));
                std::memcpy(field, &v, sizeof v);
                break;
            }
            case SQL_INT64: {
                const auto v = static_cast<ISC_INT64>(std::llround(value.toDouble() * factor));
                std::memcpy(field, &v, sizeof v);
                break;
            }
            case SQL_DOUBLE: {
                const double v = value.toDouble();
                std::memcpy(field, &v, sizeof v);
                break;
            }
            case SQL_FLOAT: {
                const float v = value.toFloat();
                std::memcpy(field, &v, sizeof v);
                break;
            }
            // A VARCHAR is a two-byte length followed by the bytes: "VELDRA" is stored as 6 and
            // then its six letters. The length in the metadata counts bytes, not characters.
            case SQL_VARYING: {
                const QByteArray text = value.toString().toUtf8().left(static_cast<int>(length));
                const auto size = static_cast<unsigned short>(text.size());
                std::memcpy(field, &size, sizeof size);
                std::memcpy(field + sizeof size, text.constData(), size);
                break;
            }
            // A CHAR has no length prefix and is padded with blanks: "SIM" in an eight-byte field
            // is followed by five.
            case SQL_TEXT: {
                const QByteArray text = value.toString().toUtf8().left(static_cast<int>(length));
                std::memset(field, ' ', length);
                std::memcpy(field, text.constData(), text.size());
                break;
            }
            case SQL_TYPE_DATE: {
                const QDate d = value.toDate();
                const ISC_DATE v = util->encodeDate(d.year(), d.month(), d.day());
                std::memcpy(field, &v, sizeof v);
                break;
            }
            // Firebird counts fractions in ten-thousandths of a second, so 250 ms becomes 2500.
            case SQL_TYPE_TIME: {
                const QTime t = value.toTime();
                const ISC_TIME v =
                    util->encodeTime(t.hour(), t.minute(), t.second(), t.msec() * 10);
                std::memcpy(field, &v, sizeof v);
                break;
            }
            case SQL_TIMESTAMP: {
                const QDateTime t = value.toDateTime();
                ISC_TIMESTAMP v;
                v.timestamp_date =
                    util->encodeDate(t.date().year(), t.date().month(), t.date().day());
                v.timestamp_time = util->encodeTime(t.time().hour(), t.time().minute(),
                                                    t.time().second(), t.time().msec() * 10);
                std::memcpy(field, &v, sizeof v);
                break;
            }
            // Types without a case, blobs among them, stop the benchmark instead of sending a
            // wrongly packed value.
            default:
                qFatal("bench: parameter type %u not handled", p.input->getType(&status, i));
        }
    }
}

}  // namespace

// Replays the statements in order inside a single read transaction. A text that comes again reuses
// its prepared statement, so only its first run pays for the prepare.
void NativeFloor::ReplayReads(const Statements& statements) {
    State& s = *state_;
    ITransaction* transaction = s.Start(s.readTpb);
    for (const auto& [sql, binds] : statements) {
        Prepared* p = s.Prepare(transaction, sql);
        Bind(s.master->getUtilInterface(), s.status, *p, binds);
        IResultSet* cursor =
            p->statement->openCursor(&s.status, transaction, p->input, p->in.data(), p->output, 0);
        Check(s.status, "open cursor");
        // Rows overwrite each other in one buffer, as only the transfer is of interest. The loop
        // ends both on the last row and on an error; the check after it tells them apart.
        while (cursor->fetchNext(&s.status, p->out.data()) == IStatus::RESULT_OK) {
        }
        Check(s.status, "fetch");
        // The same statement may come next, and it can have only one cursor open at a time.
        cursor->close(&s.status);
        Check(s.status, "close cursor");
    }
    transaction->commit(&s.status);
    Check(s.status, "commit");
}

// Gives each statement a write transaction of its own, so the cost of every single commit is part
// of the time. The changes are really committed to the database.
void NativeFloor::ReplayWrites(const Statements& statements) {
    State& s = *state_;
    for (const auto& [sql, binds] : statements) {
        ITransaction* transaction = s.Start(s.writeTpb);
        Prepared* p = s.Prepare(transaction, sql);
        Bind(s.master->getUtilInterface(), s.status, *p, binds);
        // The server says what kind of statement it prepared: a select needs a cursor, while the
        // others are executed directly.
        const bool rows = p->statement->getType(&s.status) == isc_info_sql_stmt_select;
        if (rows) {
            IResultSet* cursor = p->statement->openCursor(&s.status, transaction, p->input,
                                                          p->in.data(), p->output, 0);
            Check(s.status, "open cursor");
            while (cursor->fetchNext(&s.status, p->out.data()) == IStatus::RESULT_OK) {
            }
            cursor->close(&s.status);
        } else {
            // No output buffer is passed, so nothing is read back from the statement.
            p->statement->execute(&s.status, transaction, p->input, p->in.data(), nullptr, nullptr);
        }
        Check(s.status, "execute");
        transaction->commit(&s.status);
        Check(s.status, "commit");
    }
}

// Repeats the same select as Reads, but with a write transaction started and committed around each
// one. Set against Reads for the same count, it shows what separate transactions cost.
void NativeFloor::CommittedEach(int statements) {
    State& s = *state_;
    for (int i = 0; i < statements; ++i) {
        ITransaction* transaction = s.Start(s.writeTpb);
        s.RunOnce(transaction);
        transaction->commit(&s.status);
        Check(s.status, "commit");
    }
}

}  // namespace quiravo::bench
