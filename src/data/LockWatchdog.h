// Bounds a statement's wait on a row another workstation holds: after the configured
// number of seconds the statement is cancelled on the server, fails with the server's
// "operation was cancelled", and the connection stays usable.
#pragma once

namespace quiravo {

namespace fb {
class Attachment;
}

// Armed for the length of one statement; the window's thread runs one at a time.
class LockWaitLimit {
  public:
    LockWaitLimit(fb::Attachment& attachment, int seconds);
    ~LockWaitLimit();
    LockWaitLimit(const LockWaitLimit&) = delete;
    LockWaitLimit& operator=(const LockWaitLimit&) = delete;

    // The statement was cancelled because the time ran out.
    bool Expired() const;

  private:
    unsigned long serial_ = 0;
};

}  // namespace quiravo
