// A TCP forwarder in front of the local database server that holds every connection until
// the test releases it: a slow store as the client sees it, without a clock. A client's
// bytes wait unread until Release; from then on both directions are copied as they come.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QString>
#include <atomic>
#include <thread>
#include <vector>

namespace quiravo::test {

// One thread accepts, connects and copies, and it alone touches the list of pairs, which therefore
// needs no lock. Other threads reach it through the atomic flags and a byte in the wake pipe.
class DelayingProxy {
  public:
    // Binds to port 0, so the system picks a free port and getsockname reads it back. If a step
    // fails, port_ stays 0, no thread starts and Listening() returns false; check it before using
    // Through().
    explicit DelayingProxy(int targetPort = 3050) : targetPort_(targetPort) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = Loopback(0);
        socklen_t length = sizeof address;
        if (listen_ < 0 || ::pipe(wake_) != 0 ||
            ::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listen_, 16) != 0 ||
            ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Loop(); });
    }
    ~DelayingProxy() {
        // The flag is set before the wake-up, so the loop sees it when poll returns. The
        // descriptors are closed only after the join, because the thread uses them until it ends.
        stop_ = true;
        Wake();
        if (thread_.joinable()) thread_.join();
        for (int fd : {listen_, wake_[0], wake_[1]})
            if (fd >= 0) ::close(fd);
    }
    DelayingProxy(const DelayingProxy&) = delete;
    DelayingProxy& operator=(const DelayingProxy&) = delete;

    bool Listening() const { return port_ > 0; }
    // The connection string of a database of the local server ("localhost:/path") reached
    // through the proxy.
    QString Through(const QString& localPath) const {
        QString path = localPath;
        const qsizetype colon = path.indexOf(QLatin1Char(':'));
        return QStringLiteral("127.0.0.1/%1:").arg(port_) + path.mid(colon + 1);
    }
    // Connections accepted so far (held or forwarded).
    int Accepted() const { return accepted_; }
    // Every connection held so far, and every later one, goes through.
    void Release() {
        // Set before the wake-up: the other way round, the loop could wake, still read false and
        // block in poll again.
        released_ = true;
        Wake();
    }

  private:
    struct Pair {
        int client = -1;
        int server = -1;  // -1 while held
    };
    static sockaddr_in Loopback(int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        return address;
    }
    void Wake() {
        const char byte = 1;
        // The byte stays in the pipe until it is read, so a wake-up sent while the loop is not yet
        // in poll is not lost.
        if (wake_[1] >= 0) [[maybe_unused]]
            const auto written = ::write(wake_[1], &byte, 1);
    }
    static void Close(Pair& pair) {
        if (pair.client >= 0) ::close(pair.client);
        if (pair.server >= 0) ::close(pair.server);
        pair.client = pair.server = -1;
    }
    // Copies what is there; false when that side has closed.
    static bool Copy(int from, int to) {
        char buffer[16384];
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got <= 0) return false;
        // A write may take only part of the bytes, so it is repeated until the whole chunk is
        // sent. Input beyond one buffer waits for the next poll.
        for (ssize_t sent = 0; sent < got;) {
            const ssize_t n = ::write(to, buffer + sent, static_cast<size_t>(got - sent));
            if (n <= 0) return false;
            sent += n;
        }
        return true;
    }
    void Loop() {
        std::vector<Pair> pairs;
        while (!stop_) {
            // Runs at the top of each round, so a client accepted after the release is connected
            // in the round that follows, before poll can block.
            if (released_)
                for (Pair& pair : pairs)
                    if (pair.client >= 0 && pair.server < 0) {
                        pair.server = ::socket(AF_INET, SOCK_STREAM, 0);
                        const sockaddr_in target = Loopback(targetPort_);
                        if (::connect(pair.server, reinterpret_cast<const sockaddr*>(&target),
                                      sizeof target) != 0)
                            Close(pair);
                    }
            // Index 0 is the wake pipe, 1 the listener, and from 2 on client and server alternate.
            // Held pairs are left out, which is why their bytes stay unread.
            std::vector<pollfd> watched{{wake_[0], POLLIN, 0}, {listen_, POLLIN, 0}};
            for (const Pair& pair : pairs)
                if (pair.server >= 0) {
                    watched.push_back({pair.client, POLLIN, 0});
                    watched.push_back({pair.server, POLLIN, 0});
                }
            if (::poll(watched.data(), watched.size(), -1) < 0) continue;
            if (watched[0].revents) {
                char bytes[64];
                [[maybe_unused]] const auto got = ::read(wake_[0], bytes, sizeof bytes);
            }
            if (watched[1].revents & POLLIN) {
                const int client = ::accept(listen_, nullptr, nullptr);
                if (client >= 0) {
                    pairs.push_back({client, -1});
                    ++accepted_;
                }
            }
            for (std::size_t i = 2; i + 1 < watched.size(); i += 2) {
                // Descriptors are taken from watched, not by position in pairs, since pairs may
                // also contain held connections that have no entry here.
                const int client = watched[i].fd, server = watched[i + 1].fd;
                bool open = true;
                // Tests for any event, not just POLLIN: a hang-up or error must also reach the
                // read, whose result then closes the pair.
                if (watched[i].revents) open = Copy(client, server);
                if (open && watched[i + 1].revents) open = Copy(server, client);
                if (!open)
                    for (Pair& pair : pairs)
                        if (pair.client == client) Close(pair);
            }
            // Closed pairs are only marked with -1 until here, so no element is removed while a
            // loop walks the vector.
            std::erase_if(pairs, [](const Pair& pair) { return pair.client < 0; });
        }
        for (Pair& pair : pairs) Close(pair);
    }

    int targetPort_;
    int listen_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<bool> released_{false};
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::thread thread_;
};

}  // namespace quiravo::test
