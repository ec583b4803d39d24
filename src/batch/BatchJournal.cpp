// The journal is a text file of lines, each written whole and flushed: a header with the
// run's fingerprint, then one line per finished item:
//   row TAB code TAB outcome TAB Calculado TAB Lucro TAB CustoSaida TAB reason
// (texts in base64, numbers with every digit, an empty field for a null). A line the
// machine stopped in the middle of has no line end and is not taken.
#include "batch/BatchJournal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "batch/BatchRun.h"
#include "batch/ListFile.h"
#include "core/AppError.h"

namespace quiravo {
namespace {

const QByteArray kMagic = QByteArrayLiteral("QUIRAVO-LOTE\t1\t");
// Far above the journal of any list (a line per item): a bigger file is not a journal.
constexpr qint64 kMaxJournalBytes = 64 * 1024 * 1024;

QByteArray Text(const QVariant& value) {
    return value.isNull() ? QByteArray() : value.toString().toUtf8().toBase64();
}

QByteArray Number(const QVariant& value) {
    return value.isNull() ? QByteArray() : QByteArray::number(value.toDouble(), 'g', 17);
}

bool ReadNumber(const QByteArray& field, QVariant& out) {
    if (field.isEmpty()) {
        out = QVariant(QMetaType::fromType<double>());
        return true;
    }
    bool ok = false;
    const double v = field.toDouble(&ok);
    if (ok) out = v;
    return ok;
}

QVariant ReadText(const QByteArray& field) {
    if (field.isEmpty()) return QVariant(QMetaType::fromType<QString>());
    return QString::fromUtf8(QByteArray::fromBase64(field));
}

}  // namespace

QString BatchJournal::PathFor(const QString& listFile) {
    return listFile + QStringLiteral(".andamento");
}

QByteArray BatchJournal::Fingerprint(const std::vector<ListItem>& items, const QString& store,
                                     bool noCalculation) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(store.toUtf8());
    hash.addData(noCalculation ? QByteArrayView("\1") : QByteArrayView("\0", 1));
    // What the run itself writes into the list (a stopped or failed run writes the list
    // file with it) does not make it another list.
    std::vector<ListItem> asGiven = items;
    for (ListItem& item : asGiven)
        for (int field : {Calculado, Lucro, CustoSaida}) item[field] = QVariant();
    hash.addData(ListPacket(asGiven));
    return hash.result().toHex();
}

BatchJournal::BatchJournal(QString path, QByteArray fingerprint, const std::vector<ListItem>& items,
                           bool writes)
    : path_(std::move(path)), fingerprint_(std::move(fingerprint)), writes_(writes) {
    QFile file(path_);
    if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxJournalBytes) {
        const QByteArray content = file.readAll();
        file.close();
        const QByteArray header = kMagic + fingerprint_ + '\n';
        if (content.startsWith(header)) {
            qsizetype at = header.size();
            for (;;) {
                const qsizetype end = content.indexOf('\n', at);
                if (end < 0) break;  // a torn last line
                const QList<QByteArray> f = content.mid(at, end - at).split('\t');
                at = end + 1;
                if (f.size() != 7) continue;
                bool rowOk = false, codeOk = false, outcomeOk = false;
                const int row = f[0].toInt(&rowOk);
                JournalEntry entry;
                entry.code = f[1].toInt(&codeOk);
                entry.outcome = f[2].toInt(&outcomeOk);
                if (!rowOk || !codeOk || !outcomeOk || row < 0 ||
                    row >= static_cast<int>(items.size()) || entry.outcome < 0 ||
                    entry.outcome > static_cast<int>(ItemOutcome::Refused))
                    continue;
                const QVariant& listed = items[static_cast<size_t>(row)][Codigo];
                if (listed.isNull() || listed.toLongLong() != entry.code) continue;
                entry.calculado = ReadText(f[3]);
                if (!ReadNumber(f[4], entry.lucro) || !ReadNumber(f[5], entry.custoSaida)) continue;
                entry.reason = QString::fromUtf8(QByteArray::fromBase64(f[6]));
                finished_[row] = entry;
            }
            return;  // the same run: taken up, the file goes on
        }
    }
    if (writes_) Start();
}

void BatchJournal::Start() {
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QFile file(path_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(kMagic + fingerprint_ + '\n') < 0 || !file.flush())
        throw AppError(QStringLiteral("Não foi possível gravar o andamento do lote em %1: %2")
                           .arg(QDir::toNativeSeparators(path_), file.errorString()));
}

void BatchJournal::Record(int row, const JournalEntry& entry) {
    finished_[row] = entry;
    if (!writes_) return;
    QByteArray line = QByteArray::number(row) + '\t' + QByteArray::number(entry.code) + '\t' +
                      QByteArray::number(entry.outcome) + '\t' + Text(entry.calculado) + '\t' +
                      Number(entry.lucro) + '\t' + Number(entry.custoSaida) + '\t' +
                      entry.reason.toUtf8().toBase64() + '\n';
    QFile file(path_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(line) != line.size() ||
        !file.flush())
        throw AppError(QStringLiteral("Não foi possível gravar o andamento do lote em %1: %2")
                           .arg(QDir::toNativeSeparators(path_), file.errorString()));
}

void BatchJournal::Remove() {
    finished_.clear();
    if (writes_) QFile::remove(path_);
}

}  // namespace quiravo
