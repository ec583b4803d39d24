// Reads of one user action in one transaction per attachment; writes stay committed one
// by one.
#pragma once

namespace quiravo {

class Connection;

// Open for the length of one user action (a product load, a history read, the window's
// activation, a save): the selects on the connection then run in one read-only,
// read-committed transaction per attachment. A write on the connection first commits that
// transaction, so every write still stands alone; the reads after it start a new one.
// The statements that write are prepared once in the action and freed when it ends (a
// select is kept for the attachment's life in any case). Scopes nest: the outermost one
// ends the transactions.
class ActionReads {
  public:
    explicit ActionReads(Connection& connection);
    ~ActionReads();
    ActionReads(const ActionReads&) = delete;
    ActionReads& operator=(const ActionReads&) = delete;

  private:
    Connection& connection_;
};

}  // namespace quiravo
