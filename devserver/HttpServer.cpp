/*
 * Serves HTTP/1.0 and 1.1 on a loopback port with one epoll instance shared by a fixed set of
 * threads. acceptAll registers connections, and serve marks a ready one as in hand and passes it
 * to handle, which reads bytes, has advance cut out one request at a time, answer build the
 * response and flush send it. The connection then goes back to the poll through release or
 * awaitWritable, or is closed. A sweeper thread enforces the deadlines. mutex_ guards the
 * connection table and its counters. bind must succeed before start, and stop joins the threads
 * before it closes the descriptors.
 */
#include "HttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <optional>
#include <string_view>

namespace zaviro::devserver {

namespace {

constexpr std::size_t kMaxHeaders = 100;
constexpr std::size_t kMaxTargetBytes = 8192;
constexpr std::size_t kMaxChunkLineBytes = 1024;
// How long a refused connection is kept open so that what the client still sends can be read and
// dropped.
constexpr std::int64_t kDrainMs = 1000;
constexpr int kPressedIdleMs = 1000;
// Refused connections do not count against the connection caps, so they need a bound of their own.
constexpr std::size_t kMaxDraining = 1024;
// The low half of a connection's tag is its descriptor, never negative. The low halves of these
// two tags would be -1 and -2, so they cannot match a connection.
constexpr std::uint64_t kListenTag = ~std::uint64_t{0};
constexpr std::uint64_t kWakeTag = ~std::uint64_t{0} - 1;

// Taken from the steady clock, so a change of the system time moves no deadline.
std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

const char* reasonPhrase(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 304:
      return "Not Modified";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 416:
      return "Range Not Satisfiable";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 503:
      return "Service Unavailable";
    case 505:
      return "HTTP Version Not Supported";
    default:
      return "Status";
  }
}

// Changes ASCII letters only, whatever the locale, which is what comparing header names and tokens
// needs.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Whether a byte may stand in a header name: printable ASCII other than space and the separators
// below.
bool isTokenChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u <= 0x20 || u >= 0x7F) return false;
  return std::strchr("()<>@,;:\\\"/[]?={}", c) == nullptr;
}

// Sends what the socket takes now, without waiting: for the short refusals.
void sendNow(int fd, std::string_view data) {
  // Gives up when the socket buffer is full, so the rest of the text is lost. MSG_NOSIGNAL makes a
  // vanished client an error return instead of a SIGPIPE that would end the process.
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string plainAnswer(int status, std::string_view text) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) + "\r\n";
  // The extra byte in the length is the newline appended after the text.
  out += "Content-Type: text/plain; charset=utf-8\r\nContent-Length: " +
         std::to_string(text.size() + 1) + "\r\nConnection: close\r\n";
  if (status == 503) out += "Retry-After: 1\r\n";
  out += "\r\n";
  out += text;
  out += "\n";
  return out;
}

// Accepts plain digits only, with no sign or space. The callers pass at most 18 digits, so the
// value also fits a signed 64-bit number and the casts to ssize_t keep it.
std::optional<std::uint64_t> digits(std::string_view text, std::size_t maxDigits) {
  if (text.empty() || text.size() > maxDigits) return std::nullopt;
  std::uint64_t value = 0;
  // Checked beforehand because from_chars would stop quietly at the first character that is not a
  // digit and return the part before it.
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// "bytes=a-b", "bytes=a-" or "bytes=-n": one range only. Several ranges, or
// a header that cannot be read, give nullopt: the whole body goes once.
std::optional<httplib::Range> oneRange(std::string_view header) {
  header = trim(header);
  if (header.substr(0, 6) != "bytes=") return std::nullopt;
  std::string_view wanted = trim(header.substr(6));
  if (wanted.find(',') != std::string_view::npos) return std::nullopt;
  const auto dash = wanted.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto first = trim(wanted.substr(0, dash));
  const auto last = trim(wanted.substr(dash + 1));
  // A range without a start counts from the end: "bytes=-500" gives {-1, 500}, while "bytes=200-"
  // gives {200, -1} below. answer() turns both into real offsets once the body size is known.
  if (first.empty()) {
    auto n = digits(last, 18);
    if (!n) return std::nullopt;
    return httplib::Range{-1, static_cast<ssize_t>(*n)};
  }
  auto a = digits(first, 18);
  if (!a) return std::nullopt;
  if (last.empty()) return httplib::Range{static_cast<ssize_t>(*a), -1};
  auto b = digits(last, 18);
  if (!b || *b < *a) return std::nullopt;
  return httplib::Range{static_cast<ssize_t>(*a), static_cast<ssize_t>(*b)};
}

}  // namespace

// One client socket with the parser's progress and the unsent answer, so that any thread can go on
// where the last one stopped. The table and the serving thread share ownership, and the destructor
// closes the socket.
struct HttpServer::Connection {
  enum class State { Reading, Closing };
  int fd = -1;
  std::uint32_t generation = 0;
  std::string address;
  int port = 0;
  bool counted = true;  // held against the caps

  // Under the server's mutex: whether a thread holds the connection, and
  // what the sweep reads when none does.
  bool inHand = false;
  State state = State::Reading;
  std::int64_t deadlineMs = 0;
  bool started = false;  // the first byte of a request has come

  // Only the thread that holds the connection touches the rest.
  std::string in;
  bool peerClosed = false;
  bool headDone = false;
  // Where the next search for the end of the head starts, so a head that comes in small pieces is
  // not searched from the beginning each time.
  std::size_t scanFrom = 0;
  // The first byte of `in` that the parser has not consumed; it stays within the buffer.
  std::size_t pos = 0;
  httplib::Request request;
  bool chunked = false;
  std::size_t contentLength = 0;
  int chunkState = 0;  // 0 size line, 1 data, 2 trailer, 3 end of data
  std::size_t chunkLeft = 0;
  std::size_t trailerBytes = 0;
  bool keepAlive = true;
  bool head = false;
  // An answer the client has not taken yet; nothing more is read or answered
  // until it has.
  std::string out;
  // How much of `out` has been sent. The answer is complete when this equals its size.
  std::size_t outPos = 0;
  bool closeAfterOut = false;
  bool writing = false;          // under the mutex, like inHand
  std::int64_t idleSinceMs = 0;  // under the mutex: when it last had nothing under way

  // The number stays taken until the last holder lets go: a thread that
  // arms the registration after the connection was dropped meanwhile can
  // then never touch a newer connection given the same number.
  ~Connection() {
    if (fd >= 0) ::close(fd);
  }

  // Generation 3 on descriptor 17 gives 3 * 2^32 + 17. The generation tells a late event for a
  // closed connection from one for its successor on the same descriptor.
  std::uint64_t tag() const {
    return (std::uint64_t{generation} << 32) | static_cast<std::uint32_t>(fd);
  }

  // Leaves `in` alone, since it may already hold the start of the next request, and does not touch
  // the deadline or the unsent answer.
  void resetRequest() {
    headDone = false;
    scanFrom = 0;
    pos = 0;
    request = httplib::Request{};
    chunked = false;
    contentLength = 0;
    chunkState = 0;
    chunkLeft = 0;
    trailerBytes = 0;
    keepAlive = true;
    head = false;
  }
};

HttpServer::HttpServer(HttpLimits limits, Handler handler, ServerLog& log)
    : limits_(limits), handler_(std::move(handler)), log_(log) {}

HttpServer::~HttpServer() {
  stop();
}

// Returns the port in use, or -1 with `error` set. With port 0 the system picks a free one.
int HttpServer::bind(int port, std::string& error) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) {
    error = std::strerror(errno);
    return -1;
  }
  // SO_REUSEADDR only: SO_REUSEPORT would let another program bind the same
  // port beside this one.
  int yes = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  // Bound to the loopback address, so only programs on the same machine can connect.
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, SOMAXCONN) != 0) {
    error = std::strerror(errno);
    ::close(listenFd_);
    listenFd_ = -1;
    return -1;
  }
  // Reads the address back, since with port 0 the number is known only after binding.
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // Descriptors opened before the failure stay in their members, and stop() closes them.
  if (epollFd_ < 0 || wakeFd_ < 0) {
    error = std::strerror(errno);
    return -1;
  }
  // Every registration fires once and is armed again by the thread that
  // took it: one thread at a time per connection. The wake-up stays armed,
  // so that every thread sees it.
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLONESHOT;
  ev.data.u64 = kListenTag;
  ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &ev);
  ev.events = EPOLLIN;
  ev.data.u64 = kWakeTag;
  ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &ev);
  return ntohs(addr.sin_port);
}

void HttpServer::start() {
  for (int i = 0; i < limits_.threads; ++i) threads_.emplace_back([this] { serve(); });
  sweeper_ = std::thread([this] {
    std::unique_lock lock(sweepMutex_);
    while (!stopping_) {
      // Wakes every 25 ms, or at once when stopping, so a deadline is noticed about that much late
      // at worst while the sweeps themselves are short.
      sweepWake_.wait_for(lock, std::chrono::milliseconds(25), [this] { return stopping_.load(); });
      if (stopping_) break;
      sweep(nowMs());
      // The exchange takes the pause flag and clears it in one step. The listening socket was
      // registered to fire once, so without this no further connection would be accepted.
      if (listenPaused_.exchange(false)) {
        epoll_event again{};
        again.events = EPOLLIN | EPOLLONESHOT;
        again.data.u64 = kListenTag;
        ::epoll_ctl(epollFd_, EPOLL_CTL_MOD, listenFd_, &again);
      }
    }
  });
}

void HttpServer::stop() {
  // Only the first call does the work, so the destructor may follow an explicit stop().
  if (stopping_.exchange(true)) return;
  // Nobody reads the counter back, so the eventfd stays readable and wakes each thread that enters
  // the poll.
  if (wakeFd_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto w = ::write(wakeFd_, &one, sizeof one);
  }
  { std::lock_guard lock(sweepMutex_); }
  // Having held sweepMutex_ once, we know the sweeper either is already waiting or will still see
  // stopping_, so this wake-up cannot fall between its test and its wait.
  sweepWake_.notify_all();
  if (sweeper_.joinable()) sweeper_.join();
  {
    // Answers being written end at once instead of at their write timeout.
    std::lock_guard lock(mutex_);
    for (auto& [fd, c] : connections_) ::shutdown(fd, SHUT_RDWR);
  }
  for (auto& t : threads_)
    if (t.joinable()) t.join();
  // Cleared only after the joins, when no thread can hold a connection or look one up.
  connections_.clear();
  open_ = 0;
  for (int* fd : {&listenFd_, &epollFd_, &wakeFd_})
    if (*fd >= 0) {
      ::close(*fd);
      *fd = -1;
    }
}

void HttpServer::serve() {
  epoll_event event{};
  while (!stopping_) {
    // Takes one event at a time, so a thread busy with one connection keeps no other ready one
    // waiting. An interrupted wait simply goes round again.
    if (::epoll_wait(epollFd_, &event, 1, -1) != 1) continue;
    const std::uint64_t tag = event.data.u64;
    if (tag == kWakeTag) continue;
    if (tag == kListenTag) {
      if (!acceptAll()) {
        // Out of files: accepting again at once would spin; the sweep
        // arms the listening socket again on its next round.
        listenPaused_ = true;
        continue;
      }
      epoll_event again{};
      again.events = EPOLLIN | EPOLLONESHOT;
      again.data.u64 = kListenTag;
      ::epoll_ctl(epollFd_, EPOLL_CTL_MOD, listenFd_, &again);
      continue;
    }
    // Held until the connection is given back to the poll, which happens
    // outside the lock.
    std::shared_ptr<Connection> c;
    {
      std::lock_guard lock(mutex_);
      // The low half of the tag is the descriptor, which is the key of the table.
      auto it = connections_.find(static_cast<int>(tag & 0xFFFFFFFFu));
      // A connection closed meanwhile (its number perhaps given to a new one).
      if (it == connections_.end() || it->second->tag() != tag || it->second->inHand) continue;
      // This shared hold keeps the object and its descriptor alive until handle returns, even when
      // the connection is erased from the table on the way.
      c = it->second;
      c->inHand = true;
    }
    handle(*c);
  }
}

// Accepts until nothing is waiting. Returns false only when the process or the system has run out
// of descriptors; other errors end the round and the caller arms the socket again.
bool HttpServer::acceptAll() {
  for (;;) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len,
                             SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE) {
        const std::int64_t now = nowMs();
        if (now - lastFilesLineMs_.exchange(now) >= 1000)
          log_.line("cannot take a connection: no file left");
        return false;
      }
      return true;
    }
    char text[INET_ADDRSTRLEN] = "";
    ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
    const std::string address = text;
    // Small answers go out at once instead of waiting for the client to acknowledge earlier data.
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    std::lock_guard lock(mutex_);
    auto mine = perAddress_.find(address);
    // Copied out as a number because an eviction below may erase the map entry behind `mine`.
    const int held = mine == perAddress_.end() ? 0 : mine->second;
    // At a cap an idle connection makes room (of the same address at its
    // own cap); only when all are busy is the newcomer refused.
    const bool roomMade = (held < limits_.maxConnectionsPerAddress || evictIdleLocked(&address)) &&
                          (open_.load() < limits_.maxConnections || evictIdleLocked(nullptr));
    if (!roomMade) {
      refuseAtCap(fd, address);
      continue;
    }
    // Looked up afresh, as the eviction may have removed this address's entry.
    ++perAddress_[address];
    ++open_;
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    c->generation = ++generation_;
    c->address = address;
    c->port = ntohs(addr.sin_port);
    // A connection that never sends a byte is dropped at this deadline.
    c->deadlineMs = nowMs() + idleTimeoutMs();
    c->idleSinceMs = nowMs();
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLONESHOT;
    ev.data.u64 = c->tag();
    // Stored before it is registered, so that the first event finds it in the table.
    connections_[fd] = std::move(c);
    ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev);
  }
}

// With maxConnections at 200, the shorter time applies from 100 open connections on. A configured
// timeout that is already shorter stays as it is.
int HttpServer::idleTimeoutMs() const {
  // Under pressure idle connections are kept a short while only.
  const bool pressed = open_.load() * 2 >= limits_.maxConnections;
  return pressed ? std::min(limits_.keepAliveTimeoutMs, kPressedIdleMs)
                 : limits_.keepAliveTimeoutMs;
}

// Closes the connection that has been idle longest, of one address or, with a null pointer, of
// all. The caller holds mutex_. Returns false when none is idle. Connections being drained are
// passed over because closing them would free no place under the caps.
bool HttpServer::evictIdleLocked(const std::string* address) {
  Connection* oldest = nullptr;
  for (const auto& [fd, c] : connections_) {
    if (!c->counted || c->inHand || c->writing || c->started ||
        c->state != Connection::State::Reading)
      continue;
    if (address != nullptr && c->address != *address) continue;
    // Bytes waiting that no thread has read yet: a request is under way.
    char byte = 0;
    // Peeking leaves the byte for the thread that will read it. A closed or failed socket yields
    // no byte and so stays a candidate.
    if (::recv(c->fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0) continue;
    if (oldest == nullptr || c->idleSinceMs < oldest->idleSinceMs) oldest = c.get();
  }
  if (oldest == nullptr) return false;
  eraseLocked(oldest->fd);
  return true;
}

// Runs with mutex_ held by acceptAll, so nothing here may wait for the client.
void HttpServer::refuseAtCap(int fd, const std::string& address) {
  // An answer at once, then the connection goes: a client at the cap learns
  // to come back instead of waiting in silence.
  ++refusedAtCap_;
  const std::int64_t now = nowMs();
  // At most one line a second, with the running total, so that a flood of refusals does not flood
  // the log.
  if (now - lastCapLineMs_ >= 1000) {
    log_.request(address + " (refused by the HTTP layer) 503 at the connection cap (" +
                 std::to_string(refusedAtCap_) + " so far)");
    lastCapLineMs_ = now;
  }
  sendNow(fd, plainAnswer(503, "too many connections"));
  ::shutdown(fd, SHUT_WR);
  // With too many connections draining already, this one is closed at once, and its client may see
  // a reset instead of the answer.
  if (draining_ >= kMaxDraining) {
    ::close(fd);
    return;
  }
  ++draining_;
  auto c = std::make_unique<Connection>();
  c->fd = fd;
  c->generation = ++generation_;
  c->address = address;
  // Makes eraseLocked lower draining_ instead of the open and per-address counts, which were never
  // raised for it.
  c->counted = false;
  c->state = Connection::State::Closing;
  c->deadlineMs = now + kDrainMs;
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLONESHOT;
  ev.data.u64 = c->tag();
  connections_[fd] = std::move(c);
  ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev);
}

// Runs one turn of a connection that the calling thread holds: drain it if it was refused, finish
// an unsent answer, read what has come, then answer the complete requests. Each path ends by
// closing the connection or giving it back to the poll, and `c` must not be used after that.
void HttpServer::handle(Connection& c) {
  char buffer[16384];
  const int fd = c.fd;
  if (c.state == Connection::State::Closing) {
    // What follows a refusal is read and dropped, so that closing does not
    // reset the connection before the client has read the refusal.
    for (;;) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n > 0) continue;
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return release(c);
      return closeConnection(c);
    }
  }
  // The rest of an earlier answer goes first: answers must leave in the order of their requests,
  // and `out` holds only one.
  if (c.outPos < c.out.size()) {
    if (!flush(c)) return closeConnection(c);
    if (c.outPos < c.out.size()) return awaitWritable(c);
  }
  c.out.clear();
  // Gives the memory back, so that an idle connection does not keep the room of a large answer.
  c.out.shrink_to_fit();
  c.outPos = 0;
  if (c.closeAfterOut) return closeConnection(c);
  // Enough for the largest allowed head and body plus one read.
  const std::size_t cap = limits_.maxHeadBytes + limits_.maxBodyBytes + sizeof buffer;
  while (c.in.size() < cap) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      // The first byte swaps the idle timeout for the read timeout. Later bytes do not extend it,
      // so a client that trickles its request must still finish within readTimeoutMs.
      if (!c.started) {
        c.started = true;
        c.deadlineMs = nowMs() + limits_.readTimeoutMs;
      }
      c.in.append(buffer, static_cast<std::size_t>(n));
      if (static_cast<std::size_t>(n) < sizeof buffer) break;  // the rest comes as an event
      continue;
    }
    if (n == 0) {
      c.peerClosed = true;  // a half-close: what came is still answered
      break;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) break;
    return closeConnection(c);
  }
  for (int answered = 0;; ++answered) {
    if (answered >= limits_.pipelinedPerTurn && !c.in.empty()) {
      // Requests still queued on this connection wait for their next turn:
      // the socket is writable, so the poll hands it back at once.
      c.out.clear();
      c.outPos = 0;
      return awaitWritable(c);
    }
    Step step = advance(c);
    // The buffer is full and still holds no whole request. Nothing more would be read, so waiting
    // for input would only bring the same event again and again.
    if (step == Step::Need && c.in.size() >= cap) {
      refuse(c, 413, "request too large");
      step = Step::Refused;
    }
    // The connection is now in the Closing state, and its next events drain it.
    if (step == Step::Refused) return release(c);
    if (step == Step::Need) break;
    Job job;
    job.keepAlive = c.keepAlive && !c.peerClosed;
    job.head = c.head;
    job.rangeHeader = c.request.get_header_value("Range");
    job.request = std::move(c.request);
    // Clears the connection's keepAlive and head as well, which is why the job took its copies
    // first.
    c.resetRequest();
    c.out.clear();
    c.outPos = 0;
    answer(job, c.out);
    c.closeAfterOut = !job.keepAlive;
    // The next request may have come with this one.
    c.started = !c.in.empty();
    c.deadlineMs = nowMs() + (c.started ? limits_.readTimeoutMs : idleTimeoutMs());
    if (!flush(c)) return closeConnection(c);
    // Requests still in `in` stay there until the client has taken this answer, so a client that
    // does not read cannot pile up answers in memory.
    if (c.outPos < c.out.size()) return awaitWritable(c);
    c.out.clear();
    c.out.shrink_to_fit();
    c.outPos = 0;
    if (c.closeAfterOut) return closeConnection(c);
  }
  // The client will send no more, so a request still incomplete can never be finished.
  if (c.peerClosed) return closeConnection(c);
  release(c);
}

// Returns false only when the connection is broken. True may also mean that the socket is full, so
// callers compare outPos with the size of `out`.
bool HttpServer::flush(Connection& c) {
  while (c.outPos < c.out.size()) {
    const ssize_t n =
        ::send(c.fd, c.out.data() + c.outPos, c.out.size() - c.outPos, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      c.outPos += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;
  }
  return true;
}

void HttpServer::awaitWritable(Connection& c) {
  {
    std::lock_guard lock(mutex_);
    c.inHand = false;
    c.writing = true;
    // Set anew each time the socket fills up, so a slow client that keeps taking data is not cut
    // off. With nothing left to send, as after a full turn of pipelined requests, the earlier
    // deadline stands.
    if (c.outPos < c.out.size()) c.deadlineMs = nowMs() + limits_.writeTimeoutMs;
  }
  arm(c, EPOLLOUT);
}

void HttpServer::release(Connection& c) {
  {
    std::lock_guard lock(mutex_);
    // From here the sweep and evictions may erase the connection; the hold taken in serve() keeps
    // it valid for the arming below.
    c.inHand = false;
    c.writing = false;
    if (!c.started) c.idleSinceMs = nowMs();
  }
  arm(c, EPOLLIN);
}

void HttpServer::arm(const Connection& c, std::uint32_t events) {
  // Outside the lock: every request passes here, and the call into the
  // kernel under it made all request threads queue on each other. Until
  // armed, no other thread can be handed the connection; the serving
  // thread's hold keeps its number from going to a new one.
  epoll_event ev{};
  ev.events = events | EPOLLONESHOT;
  ev.data.u64 = c.tag();
  ::epoll_ctl(epollFd_, EPOLL_CTL_MOD, c.fd, &ev);
}

// Parses as far as the buffered bytes allow and can be called again when more arrive. Need leaves
// its progress in `c`; Ready leaves a whole request in c.request and removes its bytes from `in`;
// Refused means that refuse() has already answered.
HttpServer::Step HttpServer::advance(Connection& c) {
  if (!c.headDone) {
    std::size_t skip = 0;  // empty lines before a request are allowed
    while (c.in.compare(skip, 2, "\r\n") == 0) skip += 2;
    if (skip > 0) c.in.erase(0, skip);
    const std::size_t end = c.in.find("\r\n\r\n", c.scanFrom);
    if (end == std::string::npos) {
      if (c.in.size() > limits_.maxHeadBytes) {
        refuse(c, 431, "request head too large");
        return Step::Refused;
      }
      // The four-byte end mark may be split between reads, so the last three bytes are searched
      // again: after 100 bytes the next search starts at 97.
      c.scanFrom = c.in.size() >= 3 ? c.in.size() - 3 : 0;
      return Step::Need;
    }
    if (end > limits_.maxHeadBytes) {
      refuse(c, 431, "request head too large");
      return Step::Refused;
    }
    // This view and those cut from it point into c.in, so the buffer must not change while they
    // are in use. What has to last is copied into the request.
    const std::string_view head(c.in.data(), end);
    std::size_t lineEnd = head.find("\r\n");
    const std::string_view requestLine = head.substr(0, lineEnd);
    const auto sp1 = requestLine.find(' ');
    const auto sp2 = sp1 == std::string_view::npos ? sp1 : requestLine.find(' ', sp1 + 1);
    // Exactly two spaces are allowed, so a target with a space in it is refused instead of being
    // guessed at.
    if (sp2 == std::string_view::npos || requestLine.find(' ', sp2 + 1) != std::string_view::npos) {
      refuse(c, 400, "malformed request line");
      return Step::Refused;
    }
    const auto method = requestLine.substr(0, sp1);
    const auto target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    const auto version = requestLine.substr(sp2 + 1);
    bool methodOk = !method.empty() && method.size() <= 20;
    for (char ch : method) methodOk = methodOk && ch >= 'A' && ch <= 'Z';
    if (!methodOk) {
      refuse(c, 400, "malformed method");
      return Step::Refused;
    }
    if (target.size() > kMaxTargetBytes) {
      refuse(c, 414, "request target too long");
      return Step::Refused;
    }
    bool targetOk = !target.empty();
    for (char ch : target) {
      const auto u = static_cast<unsigned char>(ch);
      // Control characters and spaces are refused; bytes from 0x80 up pass unchanged.
      targetOk = targetOk && u > 0x20 && u != 0x7F;
    }
    if (!targetOk) {
      refuse(c, 400, "malformed request target");
      return Step::Refused;
    }
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
      // "HTTP/2.0" gets 505, while text that is no HTTP version at all gets 400.
      refuse(c, version.substr(0, 5) == "HTTP/" ? 505 : 400, "unsupported HTTP version");
      return Step::Refused;
    }
    httplib::Request& r = c.request;
    r.method = std::string(method);
    r.target = std::string(target);
    // "/a?b=1" gives "/a". Nothing is percent-decoded here.
    r.path = r.target.substr(0, r.target.find('?'));
    r.version = std::string(version);
    r.remote_addr = c.address;
    r.remote_port = c.port;
    r.local_addr = "127.0.0.1";
    std::size_t count = 0;
    // Each pass takes one header line. A head with only a request line has no further line end, so
    // the loop does not run.
    while (lineEnd != std::string_view::npos) {
      const std::size_t from = lineEnd + 2;
      lineEnd = head.find("\r\n", from);
      const std::string_view line = head.substr(
          from, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - from);
      if (++count > kMaxHeaders) {
        refuse(c, 431, "too many header fields");
        return Step::Refused;
      }
      const auto colon = line.find(':');
      bool ok = colon != std::string_view::npos && colon > 0;
      // A space is no token character, so "Host : x" is refused, as is a continuation line that
      // begins with a space.
      for (std::size_t i = 0; ok && i < colon; ++i) ok = isTokenChar(line[i]);
      const std::string_view value = ok ? trim(line.substr(colon + 1)) : std::string_view{};
      for (char ch : value) {
        const auto u = static_cast<unsigned char>(ch);
        // Refuses control characters other than tab, including a lone CR or LF that the search for
        // line ends did not catch.
        ok = ok && (u >= 0x20 || ch == '\t') && u != 0x7F;
      }
      if (!ok) {
        refuse(c, 400, "malformed header field");
        return Step::Refused;
      }
      // Repeated names are kept as separate entries, which the counts below depend on.
      r.headers.emplace(std::string(line.substr(0, colon)), std::string(value));
    }
    const std::size_t lengths = r.get_header_value_count("Content-Length");
    const std::size_t codings = r.get_header_value_count("Transfer-Encoding");
    // Two ways of framing one body would let two readers see two requests.
    if (lengths > 1 || (lengths > 0 && codings > 0)) {
      refuse(c, 400, "ambiguous request length");
      return Step::Refused;
    }
    if (codings > 0) {
      // Only "chunked" by itself is understood; a list such as "gzip, chunked" is refused too.
      if (codings > 1 || lower(r.get_header_value("Transfer-Encoding")) != "chunked") {
        refuse(c, 501, "transfer coding not supported");
        return Step::Refused;
      }
      if (r.version == "HTTP/1.0") {
        refuse(c, 400, "chunked body in HTTP/1.0");
        return Step::Refused;
      }
      c.chunked = true;
    } else if (lengths == 1) {
      auto length = digits(r.get_header_value("Content-Length"), 18);
      if (!length) {
        refuse(c, 400, "malformed Content-Length");
        return Step::Refused;
      }
      if (*length > limits_.maxBodyBytes) {
        refuse(c, 413, "request body too large");
        return Step::Refused;
      }
      c.contentLength = static_cast<std::size_t>(*length);
    }
    const std::string connection = lower(r.get_header_value("Connection"));
    // An HTTP/1.0 connection closes unless the client asks to keep it, an HTTP/1.1 one stays open
    // unless the client asks to close it.
    if (r.version == "HTTP/1.0")
      c.keepAlive = connection.find("keep-alive") != std::string::npos;
    else
      c.keepAlive = connection.find("close") == std::string::npos;
    c.head = r.method == "HEAD";
    c.headDone = true;
    // Steps over the blank line that ends the head.
    c.pos = end + 4;
    // Sent only while no byte of the body has come, since a client that is already sending needs
    // no go-ahead. No answer is pending here, so the line cannot land inside one.
    if ((c.chunked || c.contentLength > 0) && c.in.size() == c.pos && r.version == "HTTP/1.1" &&
        lower(r.get_header_value("Expect")) == "100-continue")
      sendNow(c.fd, "HTTP/1.1 100 Continue\r\n\r\n");
  }

  httplib::Request& r = c.request;
  if (c.chunked) {
    // Each pass consumes one piece of the body. For "5", "hello", "0" and an empty line, the state
    // goes from 0 to 1 for the five bytes, to 3 for the line end after them, back to 0 for the
    // zero size, then to 2, where the empty line ends the body.
    for (;;) {
      if (c.chunkState == 0 || c.chunkState == 2) {
        const std::size_t eol = c.in.find("\r\n", c.pos);
        if (eol == std::string::npos) {
          // Bounds a line whose end has not come yet, or it could grow until the whole buffer was
          // full.
          if (c.in.size() - c.pos >
              (c.chunkState == 0 ? kMaxChunkLineBytes : limits_.maxHeadBytes)) {
            refuse(c, 400, "malformed chunked body");
            return Step::Refused;
          }
          // Consumed bytes are dropped before waiting, so the buffer holds only what is unread,
          // however many chunks the body has.
          c.in.erase(0, c.pos);
          c.pos = 0;
          return Step::Need;
        }
        const std::string_view line(c.in.data() + c.pos, eol - c.pos);
        c.pos = eol + 2;
        if (c.chunkState == 2) {
          // Trailer fields are counted, with their line ends, and then dropped; they never reach
          // the request.
          c.trailerBytes += line.size() + 2;
          if (c.trailerBytes > limits_.maxHeadBytes) {
            refuse(c, 431, "trailer too large");
            return Step::Refused;
          }
          if (line.empty()) break;  // the body is whole
          continue;
        }
        std::size_t size = 0;
        std::size_t i = 0;
        // Sixteen hex digits fill 64 bits, so `size` cannot overflow. A seventeenth digit is left
        // standing and fails the check below.
        for (; i < line.size() && i < 16; ++i) {
          const char ch = line[i];
          int d = -1;
          if (ch >= '0' && ch <= '9') d = ch - '0';
          if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
          if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
          if (d < 0) break;
          size = size * 16 + static_cast<std::size_t>(d);
        }
        // A chunk extension is allowed and ignored: "1a;x=y" gives a size of 26.
        if (i == 0 || (i < line.size() && line[i] != ';' && line[i] != ' ' && line[i] != '\t')) {
          refuse(c, 400, "malformed chunk size");
          return Step::Refused;
        }
        if (size == 0) {
          c.chunkState = 2;
          continue;
        }
        // Refused as soon as the announced chunk would pass the limit.
        if (size > limits_.maxBodyBytes || r.body.size() + size > limits_.maxBodyBytes) {
          refuse(c, 413, "request body too large");
          return Step::Refused;
        }
        c.chunkLeft = size;
        c.chunkState = 1;
      } else if (c.chunkState == 1) {
        // Takes what has arrived of the chunk; chunkLeft carries the remainder over to the next
        // call.
        const std::size_t take = std::min(c.chunkLeft, c.in.size() - c.pos);
        r.body.append(c.in, c.pos, take);
        c.pos += take;
        c.chunkLeft -= take;
        if (c.chunkLeft > 0) {
          c.in.erase(0, c.pos);
          c.pos = 0;
          return Step::Need;
        }
        c.chunkState = 3;
      } else {
        if (c.in.size() - c.pos < 2) {
          c.in.erase(0, c.pos);
          c.pos = 0;
          return Step::Need;
        }
        // The data must be followed by a line end, or the announced size was wrong and what
        // follows cannot be read as a size line.
        if (c.in.compare(c.pos, 2, "\r\n") != 0) {
          refuse(c, 400, "malformed chunked body");
          return Step::Refused;
        }
        c.pos += 2;
        c.chunkState = 0;
      }
    }
  } else {
    // Without a Content-Length the length is 0, so such a request is ready as soon as its head is.
    if (c.in.size() - c.pos < c.contentLength) return Step::Need;
    r.body.assign(c.in, c.pos, c.contentLength);
    c.pos += c.contentLength;
  }

  // What remains in the buffer belongs to the next request.
  c.in.erase(0, c.pos);
  c.pos = 0;
  return Step::Ready;
}

void HttpServer::refuse(Connection& c, int status, const char* why) {
  // The line goes out before the answer: whoever reads the answer finds it.
  log_.request(c.address + " (refused by the HTTP layer) " + std::to_string(status) + " " + why);
  sendNow(c.fd, plainAnswer(status, why));
  ::shutdown(c.fd, SHUT_WR);
  c.in.clear();
  c.in.shrink_to_fit();
  c.resetRequest();
  c.state = Connection::State::Closing;
  c.deadlineMs = nowMs() + kDrainMs;
}

// The object outlives this call through the hold in serve(), so a caller in handle may still
// return normally.
void HttpServer::closeConnection(Connection& c) {
  std::lock_guard lock(mutex_);
  eraseLocked(c.fd);
}

// Takes the connection out of the table and its counters; the caller holds mutex_. A descriptor no
// longer in the table is ignored, so closing twice does no harm.
void HttpServer::eraseLocked(int fd) {
  auto it = connections_.find(fd);
  if (it == connections_.end()) return;
  // Closed (which ends its registration) once no thread holds it.
  Connection& c = *it->second;
  if (c.counted) {
    --open_;
    auto a = perAddress_.find(c.address);
    // An address without connections loses its entry, so the map holds only addresses that are
    // connected.
    if (a != perAddress_.end() && --a->second <= 0) perAddress_.erase(a);
  } else if (draining_ > 0) {
    --draining_;
  }
  connections_.erase(it);
}

void HttpServer::sweep(std::int64_t now) {
  // Collected under the lock and logged after it, so that writing the log holds up no request
  // thread.
  std::vector<std::pair<std::string, int>> timedOut;
  {
    std::lock_guard lock(mutex_);
    // Gathered first, because eraseLocked removes from the table that this loop walks. A
    // connection in a thread's hands is left alone even when it is late.
    std::vector<int> late;
    for (const auto& [fd, c] : connections_)
      if (!c->inHand && c->deadlineMs <= now) late.push_back(fd);
    for (int fd : late) {
      Connection& c = *connections_.at(fd);
      if (c.writing) {
        eraseLocked(fd);  // the client did not take its answer in time
      } else if (c.state == Connection::State::Reading && c.started) {
        sendNow(fd, plainAnswer(408, "request not received in time"));
        ::shutdown(fd, SHUT_WR);
        timedOut.emplace_back(c.address, fd);
        // Still armed for input, so the next event makes handle drain it; if none comes, a later
        // sweep erases it.
        c.state = Connection::State::Closing;
        c.deadlineMs = now + kDrainMs;
      } else {
        eraseLocked(fd);
      }
    }
  }
  for (const auto& [address, fd] : timedOut)
    log_.request(address + " (refused by the HTTP layer) 408 request not received in time");
}

// Runs the handler and writes the complete response, head and body, into `out`. It touches no
// connection and sends nothing.
void HttpServer::answer(Job& job, std::string& out) {
  auto range = job.rangeHeader.empty() ? std::nullopt : oneRange(job.rangeHeader);
  if (range) job.request.ranges = {*range};
  httplib::Response res;
  // An exception that left the thread would end the whole process, so any failure becomes a 500
  // and whatever the handler had set is thrown away.
  try {
    handler_(job.request, res);
  } catch (...) {
    log_.line("failure while answering a request");
    res = httplib::Response{};
    res.status = 500;
    res.set_content(R"({"Status":0,"Reason":3})", "application/json; charset=utf-8");
  }
  // The library uses -1 for a status that the handler did not set, which counts as success.
  int status = res.status == -1 ? 200 : res.status;
  std::string_view body = res.body;
  std::string contentRange;
  // A range applies only when the handler left the status unset; an error or redirect goes out
  // whole.
  if (res.status == -1 && range) {
    const auto size = static_cast<ssize_t>(body.size());
    ssize_t first = range->first;
    ssize_t last = range->second;
    // For a body of 1000 bytes, {-1, 500} becomes 500 to 999. Asking for more than there is gives
    // the whole body.
    if (first < 0) {
      first = size - std::min(last, size);
      last = size - 1;
    } else if (last < 0 || last >= size) {
      last = size - 1;
    }
    // Nothing can be served from an empty body, from a start at or past the end, or for the last
    // zero bytes. The 416 then reports the real size.
    if (size == 0 || first >= size || first > last || (range->first < 0 && range->second == 0)) {
      status = 416;
      contentRange = "bytes */" + std::to_string(size);
      body = {};
    } else {
      status = 206;
      // Both ends are inclusive: 200 to 299 of 1000 bytes is a body of 100 bytes.
      contentRange = "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                     std::to_string(size);
      body =
          body.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first + 1));
    }
  }
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) + "\r\n";
  for (const auto& [name, value] : res.headers) {
    const std::string key = lower(name);
    // The framing headers are written below from the actual body, so the handler's own would
    // repeat or contradict them.
    if (key == "content-length" || key == "transfer-encoding" || key == "connection") continue;
    // A line break inside a name or value would start a new header line in the response, so such a
    // header is left out.
    if (name.find_first_of("\r\n") != std::string::npos ||
        value.find_first_of("\r\n") != std::string::npos)
      continue;
    head += name + ": " + value + "\r\n";
  }
  if (!contentRange.empty()) head += "Content-Range: " + contentRange + "\r\n";
  // Given for HEAD as well, where it tells the size that the body would have.
  head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  if (!job.keepAlive)
    head += "Connection: close\r\n";
  else if (job.request.version == "HTTP/1.0")
    head += "Connection: keep-alive\r\n";  // an HTTP/1.0 client closes otherwise
  head += "\r\n";
  // Answers to HEAD and those with status 204 or 304 carry no body; a client would take the bytes
  // for the start of the next response.
  const bool withBody = !job.head && status != 204 && status != 304;
  out.reserve(head.size() + (withBody ? body.size() : 0));
  out += head;
  if (withBody) out.append(body);
}

}  // namespace zaviro::devserver
