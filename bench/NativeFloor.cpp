#include "NativeFloor.h"

#include <firebird/Interface.h>

#include <QByteArray>
#include <vector>

namespace quiravo::bench {

using namespace Firebird;

namespace {

void Check(CheckStatusWrapper& status, const char* step) {
    if (!(status.getState() & IStatus::STATE_ERRORS)) return;
    char text[512];
    fb_get_master_interface()->getUtilInterface()->formatStatus(text, sizeof text, &status);
    qFatal("%s: %s", step, text);
}

}  // namespace

struct NativeFloor::State {
    IMaster* master = fb_get_master_interface();
    IStatus* raw = master->getStatus();
    CheckStatusWrapper status{raw};
    IAttachment* attachment = nullptr;
    IStatement* statement = nullptr;
    IMessageMetadata* output = nullptr;
    std::vector<unsigned char> row;
    std::vector<unsigned char> readTpb, writeTpb;

    ~State() {
        if (output) output->release();
        if (statement) statement->free(&status);
        if (attachment) attachment->detach(&status);
        raw->dispose();
    }

    std::vector<unsigned char> Tpb(std::initializer_list<unsigned char> tags) {
        IXpbBuilder* tpb = master->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::TPB, nullptr, 0);
        for (unsigned char tag : tags) tpb->insertTag(&status, tag);
        const unsigned char* buffer = tpb->getBuffer(&status);
        std::vector<unsigned char> out(buffer, buffer + tpb->getBufferLength(&status));
        tpb->dispose();
        return out;
    }

    ITransaction* Start(const std::vector<unsigned char>& tpb) {
        ITransaction* transaction =
            attachment->startTransaction(&status, static_cast<unsigned>(tpb.size()), tpb.data());
        Check(status, "start transaction");
        return transaction;
    }

    void RunOnce(ITransaction* transaction) {
        IResultSet* cursor = statement->openCursor(&status, transaction, nullptr, nullptr, output, 0);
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
    IXpbBuilder* dpb = s.master->getUtilInterface()->getXpbBuilder(&s.status, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&s.status, isc_dpb_user_name, user.toUtf8().constData());
    dpb->insertString(&s.status, isc_dpb_password, password.toUtf8().constData());
    dpb->insertString(&s.status, isc_dpb_lc_ctype, "UTF8");  // as the Qt driver attaches
    const QByteArray file = path.toUtf8();
    s.attachment = s.master->getDispatcher()->attachDatabase(&s.status, file.constData(), dpb->getBufferLength(&s.status),
                                                             dpb->getBuffer(&s.status));
    dpb->dispose();
    Check(s.status, "attach");
    s.readTpb = s.Tpb({isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait});
    s.writeTpb = s.Tpb({isc_tpb_write, isc_tpb_concurrency, isc_tpb_wait});
    ITransaction* transaction = s.Start(s.readTpb);
    s.statement = s.attachment->prepare(&s.status, transaction, 0, "select 1 from rdb$database", SQL_DIALECT_V6,
                                        IStatement::PREPARE_PREFETCH_METADATA);
    Check(s.status, "prepare");
    s.output = s.statement->getOutputMetadata(&s.status);
    s.row.resize(s.output->getMessageLength(&s.status));
    transaction->commit(&s.status);
    Check(s.status, "commit");
}

NativeFloor::~NativeFloor() = default;

void NativeFloor::Reads(int statements) {
    State& s = *state_;
    ITransaction* transaction = s.Start(s.readTpb);
    for (int i = 0; i < statements; ++i) s.RunOnce(transaction);
    transaction->commit(&s.status);
    Check(s.status, "commit");
}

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
