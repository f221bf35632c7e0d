/*
 * Makes one start the listener on a Unix socket and lets later starts pass it their command line.
 * claim_instance first plays the client through hand_over; when nobody listens it binds the socket
 * itself, all under a file lock. From then on GLib's main loop drives the server side:
 * accept_ready takes connections, and connection_ready gathers a request until the peer closes its
 * sending half, answers one byte and calls `arrived`. The callbacks hold raw pointers to the Impl
 * and its connections, so their addresses must not change while the watches exist.
 */
#include "shell/instance.hpp"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qv::shell {

namespace {

namespace fs = std::filesystem;

// A command line is a few paths; a peer that sends more is not a start of ours.
constexpr std::size_t kMaxRequest = std::size_t{1} << 20;
// How long a later start waits for the running program to take its files.
constexpr int kAnswerMs = 10000;
// The whole answer to a request. Any other byte, or a connection closed without one, counts as no
// answer in hand_over.
constexpr char kTaken = 'k';

// Sole owner of a descriptor; -1 stands for none, which is also what a moved-from Fd holds, so
// nothing is closed twice.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

std::optional<sockaddr_un> address_of(const fs::path& socket) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& text = socket.native();
    // The longest path must leave room for the closing zero: on Linux sun_path has 108 bytes, so
    // 107 fit. An empty one is refused, as a leading zero byte would name an abstract socket
    // instead of a file.
    if (text.empty() || text.size() >= sizeof(address.sun_path)) return std::nullopt;
    std::memcpy(address.sun_path, text.data(), text.size());
    return address;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // A send may take part of the bytes, hence the loop. Without MSG_NOSIGNAL a peer that has
        // gone would end this process by SIGPIPE.
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The difference decides about the socket file: with NoneListening claim_instance may replace it,
// with NoAnswer it must leave it to whoever holds it.
enum class HandOver { NoneListening, Taken, NoAnswer };

HandOver hand_over(const sockaddr_un& address, const StartRequest& start) {
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return HandOver::NoAnswer;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return errno == ECONNREFUSED || errno == ENOENT ? HandOver::NoneListening : HandOver::NoAnswer;
    // Closing the sending half is what marks the end of the request. Without it the listener would
    // go on waiting for bytes, and this side would wait out kAnswerMs.
    if (!write_all(fd.get(), encode_start_request(start)) || ::shutdown(fd.get(), SHUT_WR) != 0)
        return HandOver::NoAnswer;
    pollfd ready{fd.get(), POLLIN, 0};
    int polled = 0;
    do {
        polled = ::poll(&ready, 1, kAnswerMs);
    } while (polled < 0 && errno == EINTR);
    char answer = 0;
    if (polled == 1 && ::recv(fd.get(), &answer, 1, 0) == 1 && answer == kTaken) return HandOver::Taken;
    return HandOver::NoAnswer;
}

// The kernel supplies these credentials, so the peer can't state a user of its own choosing.
bool same_user(int fd) {
    ucred peer{};
    socklen_t size = sizeof(peer);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

}  // namespace

struct InstanceSocket::Impl {
    struct Connection {
        Impl* owner = nullptr;
        Fd fd;
        std::string received;
        guint watch = 0;
    };

    fs::path path;
    // Stays 0 until the socket is bound and listening, so the destructor of a half-made Impl
    // unlinks nothing.
    ino_t inode = 0;
    Fd fd;
    guint watch = 0;
    std::function<void(const StartRequest&)> arrived;
    // A list, because each watch holds its Connection's address; a vector would move the elements
    // as it grows.
    std::list<Connection> connections;

    ~Impl() {
        // The sources go before the members are destroyed, so the main loop never polls a closed
        // descriptor or calls back into freed memory.
        for (Connection& c : connections) g_source_remove(c.watch);
        if (watch != 0) g_source_remove(watch);
        // Only the socket this run made: a later run may have replaced one left behind.
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && info.st_ino == inode) ::unlink(path.c_str());
    }

    static gboolean accept_ready(int /*fd*/, GIOCondition /*condition*/, gpointer raw) {
        auto& self = *static_cast<Impl*>(raw);
        for (;;) {
            Fd peer(::accept4(self.fd.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
            if (!peer) break;
            // The peer's Fd closes as the loop goes on, so a stranger gets no answer.
            if (!same_user(peer.get())) continue;
            Connection& c = self.connections.emplace_back();
            c.owner = &self;
            c.fd = std::move(peer);
            c.watch = g_unix_fd_add(c.fd.get(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                    &Impl::connection_ready, &c);
        }
        return G_SOURCE_CONTINUE;
    }

    // Reads until the socket would block, then returns to the main loop; what has come so far
    // waits in `received` for the next call.
    static gboolean connection_ready(int /*fd*/, GIOCondition /*condition*/, gpointer raw) {
        auto& c = *static_cast<Connection*>(raw);
        Impl& self = *c.owner;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(c.fd.get(), buffer, sizeof(buffer), 0);
            if (n > 0) {
                c.received.append(buffer, static_cast<std::size_t>(n));
                // Checked after the append, so a request of exactly 1048576 bytes passes and one
                // byte more drops the connection.
                if (c.received.size() > kMaxRequest) break;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return G_SOURCE_CONTINUE;
            // The end of the request.
            if (n == 0) {
                if (std::optional<StartRequest> start = decode_start_request(c.received)) {
                    // Answered before `arrived` runs, so the later start doesn't wait for the
                    // files to be handled.
                    write_all(c.fd.get(), std::string_view(&kTaken, 1));
                    // The callback may destroy the InstanceSocket, so it runs from a copy, with
                    // this connection already off the list. Neither `c` nor `self` may be used
                    // after it.
                    auto arrived = self.arrived;
                    c.watch = 0;
                    self.connections.remove_if([&](const Connection& other) { return &other == &c; });
                    if (arrived) arrived(*start);
                    return G_SOURCE_REMOVE;
                }
            }
            break;
        }
        c.watch = 0;
        self.connections.remove_if([&](const Connection& other) { return &other == &c; });
        return G_SOURCE_REMOVE;
    }
};

InstanceSocket::InstanceSocket(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
InstanceSocket::~InstanceSocket() = default;

InstanceClaim claim_instance(const fs::path& socket, const StartRequest& start,
                             std::function<void(const StartRequest&)> arrived) {
    const std::optional<sockaddr_un> address = address_of(socket);
    if (!address) return {};
    const std::string lock_path = socket.native() + ".lock";
    const Fd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock) return {};
    // Held until the function returns. Without it two starts could both find no listener, and the
    // second would unlink the socket the first had just bound. It also covers the moment between
    // bind and listen, when a connection would be refused.
    while (::flock(lock.get(), LOCK_EX) != 0)
        if (errno != EINTR) return {};

    switch (hand_over(*address, start)) {
    case HandOver::Taken: return {.handed_over = true, .listening = nullptr};
    case HandOver::NoAnswer: return {};
    case HandOver::NoneListening: break;
    }
    // Nothing answers there: what is there is a socket left by a run that ended without removing it.
    struct stat info {};
    if (::lstat(socket.c_str(), &info) == 0) {
        // Something other than a socket has that name; it is left alone.
        if (!S_ISSOCK(info.st_mode)) return {};
        ::unlink(socket.c_str());
    }
    auto impl = std::make_unique<InstanceSocket::Impl>();
    impl->path = socket;
    impl->arrived = std::move(arrived);
    impl->fd = Fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!impl->fd) return {};
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API
    if (::bind(impl->fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0)
        return {};
    if (::lstat(socket.c_str(), &info) != 0 || ::listen(impl->fd.get(), 16) != 0) {
        ::unlink(socket.c_str());
        return {};
    }
    // Noted only now that listening has succeeded; from here on the destructor removes the file.
    impl->inode = info.st_ino;
    impl->watch = g_unix_fd_add(impl->fd.get(), G_IO_IN, &InstanceSocket::Impl::accept_ready, impl.get());
    return {.handed_over = false, .listening = std::make_unique<InstanceSocket>(std::move(impl))};
}

}  // namespace qv::shell
