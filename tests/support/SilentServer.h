// A TCP port that takes connections and never says a word: the kernel completes the
// handshake for the listening socket, nobody ever reads. A hung database server as the
// client sees it. Closing it resets every connection still waiting in its queue.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QString>

namespace quiravo::test {

class SilentServer {
  public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            Close();
        else
            port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { Close(); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    bool Listening() const { return fd_ >= 0; }
    int Port() const { return port_; }
    // A Firebird connection string for a database behind this port.
    QString DatabasePath() const {
        return QStringLiteral("127.0.0.1/%1:/dados/kwt.fdb").arg(port_);
    }
    // Waits until a client has connected (and waits for an answer that never comes).
    bool WaitForClient(int milliseconds) const {
        pollfd watched{fd_, POLLIN, 0};
        return fd_ >= 0 && ::poll(&watched, 1, milliseconds) == 1;
    }
    // Takes the oldest waiting connection off the queue and closes it.
    void DropClient() const {
        const int client = fd_ >= 0 ? ::accept(fd_, nullptr, nullptr) : -1;
        if (client >= 0) ::close(client);
    }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// A port on which nothing listens (bound for a moment, then released).
inline int ClosedPort() {
    SilentServer server;
    return server.Port();
}

}  // namespace quiravo::test
