// What a batch run has finished so far, kept beside the list file while the run goes, so
// that a run ended half way (the ERP closed, the machine switched off) can be taken up
// again without pricing twice what it already priced: a second save of an item would
// store its new prices as its "previous" ones.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <map>
#include <vector>

#include "batch/BatchList.h"

namespace quiravo {

// One finished item as the run left it in its list.
struct JournalEntry {
    int code = 0;
    int outcome = 0;  // the run's ItemOutcome, as a number
    QString reason;
    QVariant calculado, lucro, custoSaida;
};

class BatchJournal {
  public:
    // The journal of the list file at listFile: "<list file>.andamento".
    static QString PathFor(const QString& listFile);
    // What identifies one run of one list: the items as they stood when it started (but for
    // Calculado, Lucro and CustoSaida, which the run itself fills in), the store and the
    // mode. A list changed in any other field is another list.
    static QByteArray Fingerprint(const std::vector<ListItem>& items, const QString& store,
                                  bool noCalculation);

    // Reads the journal at path when it belongs to the same run (same fingerprint, each
    // entry's code the code of its row); anything else, a torn last line included, is
    // ignored. With writes, starts a new journal for this run unless one is being taken
    // up; without (a trial run), never touches the file.
    BatchJournal(QString path, QByteArray fingerprint, const std::vector<ListItem>& items,
                 bool writes);

    // The items an earlier run of this list finished, by row.
    const std::map<int, JournalEntry>& Finished() const { return finished_; }
    // Appends one finished item and flushes it to the file before the next item starts.
    // A journal that cannot be written throws AppError: the run must not go on believing
    // it can be taken up again.
    void Record(int row, const JournalEntry& entry);
    // The run reached the end of its list: nothing is left to take up.
    void Remove();

  private:
    void Start();

    QString path_;
    QByteArray fingerprint_;
    bool writes_;
    std::map<int, JournalEntry> finished_;
};

}  // namespace quiravo
