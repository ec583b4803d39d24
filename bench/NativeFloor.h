// The database's own round trip, measured through Firebird's client API (the same
// libfbclient the Qt driver loads): the floor the workbench benchmarks compare against.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <utility>

namespace quiravo::bench {

// One attachment, opened on construction, with one trivial statement prepared once.
class NativeFloor {
  public:
    NativeFloor(const QString& path, const QString& user, const QString& password);
    ~NativeFloor();
    NativeFloor(const NativeFloor&) = delete;
    NativeFloor& operator=(const NativeFloor&) = delete;

    // `statements` runs of the prepared `select 1 from rdb$database`, each fetched, in one
    // read-only read-committed transaction: what reading an action's rows cannot undercut.
    void Reads(int statements);
    // The same runs, each in a transaction of its own that is committed: the floor of
    // writes committed one by one.
    void CommittedEach(int statements);

    using Statements = QList<std::pair<QString, QList<std::pair<QString, QVariant>>>>;
    // An action's own selects through the client API: each text prepared once on this
    // attachment and kept across transactions, bound from the recorded values, every row
    // fetched, all in one read-only read-committed transaction.
    void ReplayReads(const Statements& statements);
    // An action's own statements through the client API, each in a read-write transaction
    // of its own that is committed, each text prepared once and kept: what the same writes
    // cost any client of this server.
    void ReplayWrites(const Statements& statements);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace quiravo::bench
