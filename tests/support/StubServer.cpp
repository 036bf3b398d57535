#include "support/StubServer.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace zaviro::testsupport {

namespace {

bool sameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

constexpr std::size_t kPiece = 64 * 1024;

}  // namespace

std::string StubServer::Received::header(const std::string& name) const {
  for (const auto& [k, v] : headers) {
    if (sameName(k, name)) return v;
  }
  return {};
}

bool StubServer::Received::hasHeader(const std::string& name) const {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& entry) { return sameName(entry.first, name); });
}

std::optional<std::string> StubServer::Received::queryValue(const std::string& key) const {
  auto it = query.find(key);
  if (it == query.end()) return std::nullopt;
  return it->second;
}

std::string StubServer::key(const std::string& method, const std::string& path) {
  return method + " " + path;
}

bool StubServer::awaitRelease(std::unique_lock<std::mutex>& lock, const std::string& routeKey,
                              bool never) {
  changed_.wait(lock, [&] { return stopping_ || (!never && routes_[routeKey].released); });
  return !stopping_;
}

StubServer::StubServer() : server_(std::make_unique<httplib::Server>()) {
  server_->set_tcp_nodelay(true);
  server_->set_keep_alive_timeout(1);

  auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    Received record;
    record.method = request.method;
    record.path = request.path;
    record.target = request.target;
    if (auto q = request.target.find('?'); q != std::string::npos) {
      record.rawQuery = request.target.substr(q + 1);
    }
    record.query.insert(request.params.begin(), request.params.end());
    record.body = request.body;
    record.headers.insert(request.headers.begin(), request.headers.end());

    std::unique_lock lock(mutex_);
    const std::size_t index = received_.size();
    received_.push_back(std::move(record));
    delivered_.emplace_back();
    changed_.notify_all();

    // A route "PATH?KEY" answers only requests to PATH that carry the query
    // key KEY; it is preferred over the plain PATH route.
    auto route = routes_.end();
    for (const auto& [name, value] : request.params) {
      route = routes_.find(key(request.method, request.path + "?" + name));
      if (route != routes_.end()) break;
    }
    if (route == routes_.end()) route = routes_.find(key(request.method, request.path));
    if (route == routes_.end()) {
      delivered_[index] = true;
      response.status = 404;
      response.set_content("no such route", "text/plain");
      return;
    }
    const std::string routeKey = route->first;
    const Reply reply = route->second.reply;
    const bool holdAll = reply.delivery == Delivery::Never ||
                         (reply.delivery == Delivery::WhenReleased && reply.sendFirst == 0);
    if (holdAll && !awaitRelease(lock, routeKey, reply.delivery == Delivery::Never)) {
      delivered_[index] = false;
      response.status = 503;
      return;
    }
    lock.unlock();
    // The part of the body that waits for release (none when it all went).
    const std::size_t holdAt = holdAll || reply.delivery == Delivery::Now
                                   ? std::string::npos
                                   : std::min(reply.sendFirst, reply.body.size());

    response.status = reply.status;
    for (const auto& [name, value] : reply.headers) response.set_header(name, value);
    if (reply.body.empty() && !reply.chunked) {
      response.set_content("", reply.contentType);
      std::lock_guard guard(mutex_);
      delivered_[index] = true;
      changed_.notify_all();
      return;
    }
    auto body = std::make_shared<std::string>(reply.body);
    // Writes the next piece, first waiting for release at the held point.
    auto piece = [this, body, holdAt, routeKey](std::size_t offset, httplib::DataSink& sink) {
      if (offset == holdAt) {
        std::unique_lock hold(mutex_);
        if (!awaitRelease(hold, routeKey, false)) return false;
      }
      std::size_t n = std::min(kPiece, body->size() - offset);
      if (offset < holdAt) n = std::min(n, holdAt - offset);
      return n == 0 || sink.write(body->data() + offset, n);
    };
    auto finished = [this, index](bool success) {
      std::lock_guard guard(mutex_);
      delivered_[index] = success;
      changed_.notify_all();
    };
    if (reply.chunked) {
      response.set_chunked_content_provider(
          reply.contentType,
          [body, piece](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= body->size()) {
              sink.done();
              return true;
            }
            return piece(offset, sink);
          },
          finished);
    } else {
      response.set_content_provider(
          body->size(), reply.contentType,
          [piece](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            return piece(offset, sink);
          },
          finished);
    }
  };
  server_->Get(".*", handler);
  server_->Post(".*", handler);

  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("stub server: cannot bind 127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() is a no-op until the accept loop runs: a server stopped before
  // that would never end.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
}

StubServer::~StubServer() {
  {
    std::lock_guard guard(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string StubServer::baseUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

void StubServer::on(const std::string& method, const std::string& path, Reply reply) {
  std::lock_guard guard(mutex_);
  routes_[key(method, path)] = Route{std::move(reply), false};
}

void StubServer::release(const std::string& method, const std::string& path) {
  std::lock_guard guard(mutex_);
  routes_[key(method, path)].released = true;
  changed_.notify_all();
}

std::vector<StubServer::Received> StubServer::received() const {
  std::lock_guard guard(mutex_);
  return received_;
}

std::size_t StubServer::requestCount() const {
  std::lock_guard guard(mutex_);
  return received_.size();
}

bool StubServer::waitForRequests(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return received_.size() >= count; });
}

std::optional<bool> StubServer::delivered(std::size_t index) const {
  std::lock_guard guard(mutex_);
  if (index >= delivered_.size()) return std::nullopt;
  return delivered_[index];
}

bool StubServer::waitForDelivery(std::size_t index, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(
      lock, limit, [&] { return index < delivered_.size() && delivered_[index].has_value(); });
}

}  // namespace zaviro::testsupport
