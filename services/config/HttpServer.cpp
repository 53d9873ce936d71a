/*
 * Serves HTTP/1.x on non-blocking sockets with one or more epoll loops that share a listener and a
 * wake eventfd. listen() has to succeed before serve(), which opens the loops, runs the first on
 * the calling thread and the others on their own threads, and joins them at the end. In a loop,
 * bytes go from recv into a connection's input buffer, through HttpRequestHead and the handler
 * into its output buffer, and out through send. A regular sweep ends connections whose deadline
 * has passed. The handler runs on the loop's thread, so a slow one holds up that loop's other
 * connections, and several loops may call it at once.
 */
#include "services/config/HttpServer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <thread>
#include <unordered_map>

#include "engine/Log.h"
#include "services/config/HttpRequestHead.h"

namespace ghost::services {

namespace {

using Clock = std::chrono::steady_clock;

/// After a refusal or a last answer, unread bytes would turn close() into a reset that can
/// destroy the answer in flight; the connection reads and drops for up to this long first.
constexpr std::chrono::milliseconds LINGER{2'000};
/// How often deadlines are looked at; every deadline is late by at most this.
constexpr std::chrono::milliseconds TICK{50};
/// Accepting stops for this long when the process is out of file descriptors.
constexpr std::chrono::milliseconds ACCEPT_PAUSE{100};
constexpr size_t READ_CHUNK = size_t{16} * 1024;
constexpr int MAX_EVENTS = 256;

/// The Date header's value; formatted once a second per loop thread.
const std::string& httpDate() {
    thread_local std::time_t shown = 0;
    thread_local std::string text;
    const std::time_t now = std::time(nullptr);
    // The empty check makes the first call on a thread format the text even if the clock reads 0,
    // the value shown starts with.
    if (now != shown || text.empty()) {
        shown = now;
        std::tm tm{};
        gmtime_r(&now, &tm);
        char buffer[64];
        text.assign(buffer, std::strftime(buffer, sizeof buffer, "%a, %d %b %Y %H:%M:%S GMT", &tm));
    }
    return text;
}

// The numeric address without its port. A family other than IPv4 and IPv6 leaves the "?" in place.
std::string peerName(const sockaddr_storage& addr) {
    char text[INET6_ADDRSTRLEN] = "?";
    if (addr.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(addr).sin_addr, text, sizeof text);
    else if (addr.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(addr).sin6_addr, text, sizeof text);
    return text;
}

} // namespace

/// One event loop: its own epoll set and its own connections; it accepts from the shared
/// listener, and a connection stays on the loop that accepted it.
class HttpServer::Loop {
public:
    explicit Loop(HttpServer& server) : m_server(server), m_limits(server.m_limits) {}
    // Closing here drops answers not yet sent. The listener and the wake descriptor belong to the
    // server, so they stay open.
    ~Loop() {
        for (auto& [fd, connection] : m_connections)
            close(fd);
        if (m_epoll >= 0) close(m_epoll);
    }
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

    // False leaves the loop half set up; the destructor then closes what was opened.
    bool open() {
        m_epoll = epoll_create1(EPOLL_CLOEXEC);
        if (m_epoll < 0) return false;
        epoll_event wake{};
        wake.events = EPOLLIN;
        wake.data.fd = m_server.m_wake;
        return epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_server.m_wake, &wake) == 0 && watchListener();
    }

    void run() {
        epoll_event events[MAX_EVENTS];
        auto lastTick = Clock::now();
        // Relaxed is enough because the flag publishes no other data. A loop looks at it again
        // after each wait, which lasts one TICK at most.
        while (!m_server.m_stopping.load(std::memory_order_relaxed)) {
            const int n = epoll_wait(m_epoll, events, MAX_EVENTS, static_cast<int>(TICK.count()));
            // After a signal n is -1, so the event loop below does nothing and the deadlines are
            // still looked at.
            if (n < 0 && errno != EINTR) {
                Log::error(std::string("config-service: epoll_wait failed: ") + std::strerror(errno));
                break;
            }
            for (int i = 0; i < n; ++i) {
                const int fd = events[i].data.fd;
                // The eventfd is left unread on purpose: it stays readable, so one write by stop()
                // wakes every loop and not just the first to read it.
                if (fd == m_server.m_wake) continue;
                if (fd == m_server.m_listener) {
                    acceptAll();
                    continue;
                }
                const auto it = m_connections.find(fd);
                if (it != m_connections.end()) onEvent(*it->second, events[i].events);
            }
            const auto now = Clock::now();
            // Runs after the whole batch, and the clock check keeps a busy loop from scanning all
            // its connections after every wait.
            if (now - lastTick >= TICK) {
                lastTick = now;
                expire(now);
            }
        }
    }

private:
    // Reading watches for input, Writing only for room to send, and Lingering reads again but
    // throws the bytes away.
    enum class Phase { Reading, Writing, Lingering };

    struct Connection {
        int fd = -1;
        std::string peer;
        // Received bytes not yet consumed; once process() has erased the answered requests, it
        // starts at the first byte of the next one.
        std::string in;
        std::string out;
        // How much of out the socket has taken. flush() resets both together when everything is
        // sent.
        size_t sent = 0;
        Phase phase = Phase::Reading;
        // Its meaning follows the phase: time left to receive a request, to wait idle, to send, or
        // to linger.
        Clock::time_point deadline;
        bool idle = true;           ///< no byte of the next request yet
        bool closeAfterOut = false; ///< linger and close once out is sent
        // Keeps the interim 100 answer to one per request, since an incomplete request is parsed
        // again whenever more bytes arrive.
        bool continueSent = false;
        bool peerClosed = false;
        int served = 0;
        // The event mask last asked of epoll, so that watch() can skip a system call that would
        // change nothing.
        uint32_t watching = 0;
    };

    // Also used to resume after a pause. epoll takes EPOLLEXCLUSIVE only when a descriptor is
    // added, which is why pausing removes the listener instead of changing its mask.
    bool watchListener() {
        epoll_event listen{};
        // Exclusive: one loop wakes per new connection, not all of them.
        listen.events = EPOLLIN | EPOLLEXCLUSIVE;
        listen.data.fd = m_server.m_listener;
        return epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_server.m_listener, &listen) == 0;
    }

    void acceptAll() {
        // The bound lets a burst of connects share the loop with existing connections. The
        // listener is level-triggered, so whatever is left in the queue is reported by the next
        // wait.
        for (int i = 0; i < 64; ++i) {
            sockaddr_storage addr{};
            socklen_t length = sizeof addr;
            const int fd = accept4(m_server.m_listener, reinterpret_cast<sockaddr*>(&addr), &length,
                                   SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                // Without a free descriptor the waiting connection stays in the queue and the
                // listener stays readable, so the loop would spin. Other errors, such as an empty
                // queue, just end this round.
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                    pauseAccepting();
                return;
            }
            const int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            auto connection = std::make_unique<Connection>();
            connection->fd = fd;
            connection->peer = peerName(addr);
            // Counts from the connect, so a client that never sends a byte is dropped at this
            // deadline too.
            connection->deadline = Clock::now() + m_limits.requestDeadline;
            // The connection is not in the map yet, so a failure here has only the descriptor to
            // close.
            if (!watch(*connection, EPOLLIN | EPOLLRDHUP, EPOLL_CTL_ADD)) {
                close(fd);
                continue;
            }
            m_connections.emplace(fd, std::move(connection));
        }
    }

    void pauseAccepting() {
        // Takes the listener out of this loop's epoll set only; expire() puts it back once the
        // pause is over.
        epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_server.m_listener, nullptr);
        m_acceptPausedUntil = Clock::now() + ACCEPT_PAUSE;
        const auto now = Clock::now();
        if (now - m_lastPauseLog > std::chrono::seconds(10)) {
            m_lastPauseLog = now;
            Log::warning("config-service: out of file descriptors; new connections wait");
        }
    }

    bool watch(Connection& c, uint32_t events, int op = EPOLL_CTL_MOD) {
        if (op == EPOLL_CTL_MOD && c.watching == events) return true;
        epoll_event e{};
        e.events = events;
        e.data.fd = c.fd;
        c.watching = events;
        return epoll_ctl(m_epoll, op, c.fd, &e) == 0;
    }

    // Destroys c, so a caller must return without touching it again. The descriptor is copied
    // first because erase() frees the object that holds it, and closing it also takes it out of
    // the epoll set.
    void finish(Connection& c) {
        const int fd = c.fd;
        close(fd);
        m_connections.erase(fd);
    }

    void onEvent(Connection& c, uint32_t events) {
        if ((events & EPOLLERR) != 0) return finish(c);
        if (c.phase == Phase::Lingering) return linger(c);
        // On a hang-up flush() tries to send, and the failing send ends the connection.
        if (c.phase == Phase::Writing) {
            if ((events & (EPOLLOUT | EPOLLHUP)) != 0) flush(c);
            return;
        }
        if (!readAvailable(c)) return finish(c);
        process(c);
    }

    /// Reads what the socket holds, up to one request's worth; false on a reset.
    bool readAvailable(Connection& c) {
        // With the default limits this is 8192 + 16384 + 16384 = 40960 bytes. A buffer that full
        // holds either a whole request or one to refuse, so process() can always make progress and
        // reading never stalls on a full buffer.
        const size_t cap = m_limits.maxHeaderBytes + m_limits.maxBodyBytes + READ_CHUNK;
        char buffer[READ_CHUNK];
        while (c.in.size() < cap) {
            const ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                c.in.append(buffer, static_cast<size_t>(n));
                continue;
            }
            // The client has only ended its sending side. Requests already in the buffer may still
            // be answered, so this is not a failure.
            if (n == 0) {
                c.peerClosed = true;
                return true;
            }
            // An interrupted read counts as fine: epoll reports the remaining bytes again.
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        }
        return true;
    }

    /// Answers every whole request in the buffer, in order, then sends.
    void process(Connection& c) {
        // Consumed bytes are only counted here and erased after the loop, because head and request
        // are views into c.in and erasing earlier would shift the text beneath them. For the same
        // reason the handler's views end with its call.
        size_t used = 0;
        while (!c.closeAfterOut) {
            const std::string_view pending = std::string_view(c.in).substr(used);
            if (pending.empty()) break;
            if (c.idle) {
                c.idle = false;
                // A new connection's first request keeps the deadline that started at the connect.
                if (c.served > 0) c.deadline = Clock::now() + m_limits.requestDeadline;
            }
            const size_t end = HttpRequestHead::end(pending);
            // The limit is checked twice: here for a block that grows without ever ending, and
            // below for one that arrives complete but too long. At the default of 8192, 9000 bytes
            // are refused either way.
            if (end == std::string_view::npos) {
                if (pending.size() > m_limits.maxHeaderBytes) refuse(c, 431, "headers over the limit");
                break;
            }
            if (end > m_limits.maxHeaderBytes) {
                refuse(c, 431, "headers over the limit");
                break;
            }
            const HttpRequestHead head = HttpRequestHead::parse(pending.substr(0, end));
            if (head.refusal != 0) {
                refuse(c, head.refusal, head.why);
                break;
            }
            const bool post = head.method == "POST";
            if (post && head.contentLength > m_limits.maxBodyBytes) {
                refuse(c, 413, "a body over the limit");
                break;
            }
            const size_t bodyLength = post ? head.contentLength : 0;
            // The request stays in the buffer and is parsed afresh when more arrives. For example,
            // with a header block of 100 bytes and a declared body of 50, 120 pending bytes wait,
            // while 300 serve this request and leave 150 for the next pass.
            if (pending.size() - end < bodyLength) {
                if (head.expectContinue && !c.continueSent) {
                    c.continueSent = true;
                    c.out += "HTTP/1.1 100 Continue\r\n\r\n";
                }
                break;
            }
            HttpRequest request{head.method, head.path, pending.substr(end, bodyLength), head.ifNoneMatch,
                                c.peer};
            HttpResponse response;
            m_server.m_handler(request, response);
            ++c.served;
            // A body that other methods declared is not read: the connection ends after the answer.
            const bool keep = head.keepAlive && c.served < m_limits.maxRequestsPerConnection &&
                              (post || head.contentLength == 0) && !c.peerClosed;
            appendAnswer(c, response, head.method == "HEAD", keep, head.http10);
            if (!keep) c.closeAfterOut = true;
            used += end + bodyLength;
            // If bytes of a further request are already pending, the next pass clears this and
            // replaces the idle deadline with a request deadline.
            c.idle = true;
            c.continueSent = false;
            c.deadline = Clock::now() + m_limits.idleDeadline;
        }
        c.in.erase(0, used);
        // The rest of an unfinished request can no longer come, and no answer is waiting to be
        // sent.
        if (c.peerClosed && !c.closeAfterOut && c.out.empty()) return finish(c);
        if (!c.out.empty()) flush(c);
    }

    // Appends to out, so pipelined answers keep the order of their requests. A 304 or 1xx carries
    // neither body nor length, while a HEAD answer states the length the body would have had.
    void appendAnswer(Connection& c, const HttpResponse& r, bool head, bool keep, bool http10) {
        const std::string& body = r.sharedBody ? *r.sharedBody : r.body;
        const bool noBody = r.status == 304 || r.status < 200;
        std::string& out = c.out;
        out.reserve(out.size() + 256 + body.size());
        out += "HTTP/1.1 ";
        out += std::to_string(r.status);
        out += ' ';
        out += httpReason(r.status);
        out += "\r\nDate: ";
        out += httpDate();
        if (!noBody) {
            out += "\r\nContent-Type: ";
            out += r.contentType;
            out += "\r\nContent-Length: ";
            out += std::to_string(body.size());
        }
        for (const auto& [name, value] : r.headers) {
            out += "\r\n";
            out += name;
            out += ": ";
            out += value;
        }
        // HTTP/1.1 connections persist unless told otherwise; an HTTP/1.0 client needs to be told
        // that this one does.
        if (!keep)
            out += "\r\nConnection: close";
        else if (http10)
            out += "\r\nConnection: keep-alive";
        out += "\r\n\r\n";
        if (!noBody && !head) out += body;
    }

    // Only queues the answer, behind any earlier ones; the caller has to flush. It also marks the
    // connection to be closed, which ends the loop in process().
    void refuse(Connection& c, int status, std::string_view why) {
        if (m_server.m_refusal) m_server.m_refusal(c.peer, status, why);
        HttpResponse response;
        response.status = status;
        response.body = std::string(httpReason(status)) + "\n";
        appendAnswer(c, response, false, false, false);
        c.closeAfterOut = true;
    }

    // May finish the connection or call process() again, so callers must not use c afterwards.
    void flush(Connection& c) {
        while (c.sent < c.out.size()) {
            const ssize_t n = send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
            if (n > 0) {
                c.sent += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // The send deadline is set only on entering the phase. A client that takes a few
                // bytes at a time does not extend it.
                if (c.phase != Phase::Writing) {
                    c.phase = Phase::Writing;
                    c.deadline = Clock::now() + m_limits.sendDeadline;
                }
                // Nothing more is read until the client takes its answers.
                if (!watch(c, EPOLLOUT)) finish(c);
                return;
            }
            if (n < 0 && errno == EINTR) continue;
            return finish(c);
        }
        c.out.clear();
        c.sent = 0;
        if (c.closeAfterOut) return startLinger(c);
        // Only a send that had to wait changed the deadline and the event mask. If the socket took
        // everything at once, those set earlier still hold.
        if (c.phase == Phase::Writing) {
            c.phase = Phase::Reading;
            c.deadline = Clock::now() + (c.in.empty() ? m_limits.idleDeadline : m_limits.requestDeadline);
            if (!watch(c, EPOLLIN | EPOLLRDHUP)) return finish(c);
            // Requests that came while the answers were waiting.
            if (!c.in.empty()) process(c);
        }
    }

    void startLinger(Connection& c) {
        // Tells the client that the answer is complete while its own bytes can still be read and
        // dropped.
        shutdown(c.fd, SHUT_WR);
        if (c.peerClosed) return finish(c);
        c.phase = Phase::Lingering;
        c.in.clear();
        // Set once, so a client that keeps sending cannot prolong the linger.
        c.deadline = Clock::now() + LINGER;
        if (!watch(c, EPOLLIN | EPOLLRDHUP)) finish(c);
    }

    void linger(Connection& c) {
        char buffer[READ_CHUNK];
        for (;;) {
            const ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
            if (n > 0) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (n < 0 && errno == EINTR) continue;
            return finish(c);
        }
    }

    void expire(Clock::time_point now) {
        if (m_acceptPausedUntil != Clock::time_point{} && now >= m_acceptPausedUntil) {
            m_acceptPausedUntil = {};
            watchListener();
        }
        // Collected first, because finish() erases from the map and would invalidate the iterator
        // of the scan. Each turn below removes at most its own entry, so at() finds the others.
        std::vector<int> late;
        for (const auto& [fd, c] : m_connections)
            if (now >= c->deadline) late.push_back(fd);
        for (int fd : late) {
            Connection& c = *m_connections.at(fd);
            // A client that began a request and did not finish it in time hears why; an idle
            // one, a stalled reader or a lingering close just ends.
            if (c.phase == Phase::Reading && !c.idle) {
                refuse(c, 408, "the request was not complete within its deadline");
                flush(c);
            } else {
                finish(c);
            }
        }
    }

    // Loops refer to the server's descriptors, handlers and limits, so they must not outlive it;
    // serve() destroys them before it returns.
    HttpServer& m_server;
    const HttpLimits& m_limits;
    int m_epoll = -1;
    std::unordered_map<int, std::unique_ptr<Connection>> m_connections;
    // The default value means that accepting is not paused.
    Clock::time_point m_acceptPausedUntil{};
    Clock::time_point m_lastPauseLog{};
};

HttpServer::HttpServer(HttpLimits limits, Handler handler, Refusal refusal)
    : m_limits(limits), m_handler(std::move(handler)), m_refusal(std::move(refusal)) {
    // A failure shows later, when listen() finds m_wake negative.
    m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

// serve() must have returned by now, as its loops use both descriptors.
HttpServer::~HttpServer() {
    if (m_listener >= 0) close(m_listener);
    if (m_wake >= 0) close(m_wake);
}

bool HttpServer::listen(const std::string& address, int port, std::string& error) {
    const std::string where = address + ":" + std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || found == nullptr) {
        error = "cannot listen on " + where + ": unknown address";
        return false;
    }
    // Takes the first resolved address that can be bound and listened on, and tries no others
    // after it.
    for (const addrinfo* a = found; a != nullptr && m_listener < 0; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        const int one = 1;
        // Lets a restarted server bind while old connections on the port are still in TIME_WAIT.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0)
            m_listener = fd;
        else
            close(fd);
    }
    freeaddrinfo(found);
    if (m_listener < 0 || m_wake < 0) {
        error = "cannot listen on " + where;
        return false;
    }
    // Reads the port back from the socket, since port 0 lets the system choose one.
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&bound), &length);
    m_port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(bound).sin6_port
                                               : reinterpret_cast<const sockaddr_in&>(bound).sin_port);
    return true;
}

void HttpServer::serve() {
    if (m_listener < 0) return;
    std::vector<std::unique_ptr<Loop>> loops;
    for (int i = 0; i < std::max(1, m_limits.threads); ++i) {
        loops.push_back(std::make_unique<Loop>(*this));
        if (!loops.back()->open()) {
            // Logged before pop_back(), whose close() could overwrite errno. Serving goes on with
            // the loops opened so far.
            Log::error(std::string("config-service: cannot start an event loop: ") + std::strerror(errno));
            loops.pop_back();
            break;
        }
    }
    if (loops.empty()) return;
    std::vector<std::thread> threads;
    // Starts at 1 because the first loop runs on the calling thread.
    for (size_t i = 1; i < loops.size(); ++i)
        threads.emplace_back([&loop = *loops[i]] { loop.run(); });
    loops.front()->run();
    for (auto& t : threads)
        t.join();
}

// The flag is set before the wake, so a woken loop finds it. Nothing clears it again, and a later
// serve() would end at once.
void HttpServer::stop() {
    m_stopping.store(true);
    const uint64_t one = 1;
    if (m_wake >= 0 && write(m_wake, &one, sizeof one) < 0)
        Log::error(std::string("config-service: cannot wake the event loops: ") + std::strerror(errno));
}

} // namespace ghost::services
