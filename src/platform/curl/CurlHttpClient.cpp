/*
 * Runs HTTP transfers on one libcurl multi handle without blocking the caller, except for the
 * bounded waits in settle() and pump(). Sending sets up an easy handle and lists its transfer as
 * active; each later drive of the client feeds the body and header callbacks, collects what
 * finished and records the result in the shared transfer state. The request handle reads that
 * state and outlives the client if need be, since it holds the client only weakly. Dropping an
 * unfinished request takes its transfer out of libcurl.
 */
#include "platform/curl/CurlHttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace zaviro::platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

// libcurl's global set-up has to precede its other calls; the flag lets several clients be made
// while it runs once.
void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The state of one transfer, shared by the client (while it runs) and the
// request handle (for as long as the caller keeps it).
struct Transfer {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  // The POST body: libcurl reads it in place, so it lives as long as the
  // transfer does.
  std::string body;
  std::string received;
  // Answer headers, names in lower case; a new status line (a redirect)
  // starts them afresh.
  std::map<std::string, std::string> answerHeaders;
  std::size_t maxAnswerBytes = 0;
  bool answerTooLarge = false;
  // Both counters live in the client, so release() clears these pointers: a request handle may
  // keep the transfer after the client is gone.
  std::uint64_t* activity = nullptr;     // the client's counter of bytes moved
  std::uint64_t* answerBytes = nullptr;  // the client's counter of body bytes
  // libcurl writes here while the easy handle exists. It starts zeroed, so an empty first
  // character means no reason was given.
  char errorBuffer[CURL_ERROR_SIZE] = {};

  bool done = false;
  std::string error;
  long status = 0;
  double progress = 0;
  // Real time settle() has spent waiting while this transfer was running.
  SteadyClock::duration settled{0};
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  // Tested before the append, so the held body never exceeds the limit; the flag lets finish()
  // tell this abort from other write errors.
  if (transfer->received.size() + length > transfer->maxAnswerBytes) {
    transfer->answerTooLarge = true;
    return 0;  // aborts the transfer with a write error
  }
  transfer->received.append(data, length);
  *transfer->activity += length;
  *transfer->answerBytes += length;
  return length;
}

// Gets one header line at a time, not null-terminated. "Content-Type: text/html" is stored as
// "content-type" with the value "text/html"; a repeated name keeps its last value, and a line
// without a colon is passed over. Returning less than the full length would abort the transfer.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  *transfer->activity += length;
  std::string_view line(data, length);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.substr(0, 5) == "HTTP/") {
    transfer->answerHeaders.clear();
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    std::string name(line.substr(0, colon));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
      value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    transfer->answerHeaders[name] = std::string(value);
  }
  return length;
}

bool hasLineBreak(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

}  // namespace

struct CurlHttpClient::Impl {
  explicit Impl(Options opts) : options(opts) {
    initCurlOnce();
    // This may fail and leave a null handle; send() then answers with a failed request, and
    // performUntilIdle() does nothing.
    multi = curl_multi_init();
    if (multi != nullptr) {
      curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, options.maxHostConnections);
    }
  }

  ~Impl() {
    // Handles still held by callers must see an end, so each running transfer is marked done with
    // an error. The easy handles leave the multi handle before it is cleaned up.
    for (auto& [easy, transfer] : active) {
      transfer->done = true;
      transfer->progress = 1;
      transfer->error = "Request cancelled: the HTTP client was closed";
      release(*transfer);
    }
    active.clear();
    if (multi != nullptr) curl_multi_cleanup(multi);
  }

  // Takes a transfer out of libcurl and frees what it held for it.
  void release(Transfer& transfer) {
    // Each pointer is tested and then nulled, so a half-built transfer from send() can be released
    // too, and a second call does nothing. The easy handle goes before the header list it refers
    // to.
    if (transfer.easy != nullptr) {
      if (multi != nullptr) curl_multi_remove_handle(multi, transfer.easy);
      curl_easy_cleanup(transfer.easy);
      transfer.easy = nullptr;
    }
    if (transfer.headers != nullptr) {
      curl_slist_free_all(transfer.headers);
      transfer.headers = nullptr;
    }
    // The swap gives the memory back, which clear() need not do. The received body and headers
    // stay for the request handle to read.
    std::string().swap(transfer.body);
    transfer.activity = nullptr;
    transfer.answerBytes = nullptr;
  }

  void cancel(Transfer& transfer) {
    if (transfer.done) return;
    // Kept because release() nulls the pointer, which is also the key in the active map.
    CURL* easy = transfer.easy;
    release(transfer);
    active.erase(easy);
  }

  void finish(Transfer& transfer, CURLcode result) {
    // Read first: release() below destroys the easy handle. An HTTP error status is no failure to
    // libcurl, so a 404 arrives with CURLE_OK and becomes "HTTP 404" here, its body still
    // readable.
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &transfer.status);
    if (result != CURLE_OK) {
      if (transfer.answerTooLarge) {
        transfer.error =
            "The answer is larger than " + std::to_string(transfer.maxAnswerBytes) + " bytes";
      } else if (transfer.errorBuffer[0] != '\0') {
        transfer.error = transfer.errorBuffer;
      } else {
        transfer.error = curl_easy_strerror(result);
      }
    } else if (transfer.status >= 400) {
      transfer.error = "HTTP " + std::to_string(transfer.status);
    }
    transfer.done = true;
    transfer.progress = 1;
    release(transfer);
  }

  // Records the transfers libcurl reports finished; true when there were any.
  bool collect() {
    bool any = false;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      auto it = active.find(message->easy_handle);
      if (it == active.end()) continue;
      // This copy holds the transfer across the erase. The message belongs to libcurl and is
      // invalid once the handle is removed, so its result is passed on by value before finish()
      // releases anything.
      auto transfer = it->second;
      active.erase(it);
      finish(*transfer, message->data.result);
      any = true;
    }
    return any;
  }

  void refreshProgress() {
    for (auto& [easy, transfer] : active) {
      curl_off_t total = -1, now = 0;
      curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
      curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &now);
      // A chunked answer has no total: its progress stays 0 until it is done.
      transfer->progress =
          total > 0 ? std::clamp(static_cast<double>(now) / static_cast<double>(total), 0.0, 1.0)
                    : 0.0;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &transfer->status);
    }
  }

  // Runs libcurl until a pass moves no bytes and finishes no transfer, so
  // everything that has arrived by now is taken in this frame.
  void performUntilIdle() {
    if (multi == nullptr) return;
    constexpr int kMaxPasses = 64;  // bounds one frame's share of network work
    for (int pass = 0; pass < kMaxPasses; ++pass) {
      const std::uint64_t before = activity;
      int running = 0;
      curl_multi_perform(multi, &running);
      const bool finished = collect();
      // A finish counts as movement even when no bytes came, because it can free a connection for
      // a queued transfer. After the last pass the rest waits for the next call.
      if (activity == before && !finished) break;
    }
    refreshProgress();
  }

  void waitForActivity(SteadyClock::duration limit) {
    // Rounded up, so 0.4 ms waits 1 ms; a wait of zero would turn settle() into a busy loop. The
    // upper cap keeps the value within an int.
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(limit).count();
    if (ms < 1) ms = 1;
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::min<long long>(ms, 1'000'000)),
                    nullptr);
  }

  Options options;
  CURLM* multi = nullptr;
  // Keyed by easy handle, since that is how libcurl names a finished transfer.
  std::map<CURL*, std::shared_ptr<Transfer>> active;
  std::uint64_t activity = 0;
  std::uint64_t answerBytes = 0;
};

namespace {

class CurlHttpRequest final : public HttpRequest {
 public:
  CurlHttpRequest(std::shared_ptr<Transfer> transfer, std::weak_ptr<CurlHttpClient::Impl> client)
      : transfer_(std::move(transfer)), client_(std::move(client)) {}

  // The owner (a screen's task) is gone: nobody will read the answer.
  ~CurlHttpRequest() override {
    // A finished transfer has already left the active map. If the client is gone, its destructor
    // has marked the transfer done.
    if (transfer_->done) return;
    if (auto client = client_.lock()) client->cancel(*transfer_);
  }

  bool isDone() const override { return transfer_->done; }
  double progress() const override { return transfer_->done ? 1.0 : transfer_->progress; }
  // Holds what has arrived so far, so before isDone() it may be only part of the answer.
  std::string text() const override { return transfer_->received; }
  std::string error() const override { return transfer_->error; }
  long statusCode() const override { return transfer_->status; }
  std::string header(std::string_view name) const override {
    // Names were stored in lower case, so the lookup ignores case; a missing header gives an empty
    // string.
    std::string key(name);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto it = transfer_->answerHeaders.find(key);
    return it == transfer_->answerHeaders.end() ? std::string() : it->second;
  }

 private:
  std::shared_ptr<Transfer> transfer_;
  std::weak_ptr<CurlHttpClient::Impl> client_;
};

}  // namespace

CurlHttpClient::CurlHttpClient() : CurlHttpClient(Options{}) {}

CurlHttpClient::CurlHttpClient(Options options) : impl_(std::make_shared<Impl>(options)) {}

CurlHttpClient::~CurlHttpClient() = default;

std::unique_ptr<HttpRequest> CurlHttpClient::send(const HttpRequestSpec& spec) {
  auto transfer = std::make_shared<Transfer>();
  // Made before anything can fail, so the caller gets a request in every case: a failed start
  // shows as done with an error. The sent notice also goes out for such requests.
  std::unique_ptr<HttpRequest> request = std::make_unique<CurlHttpRequest>(transfer, impl_);
  notifySent(spec);

  auto fail = [&](std::string error) -> std::unique_ptr<HttpRequest> {
    impl_->release(*transfer);
    transfer->done = true;
    transfer->progress = 1;
    transfer->error = std::move(error);
    // The request is captured by reference, so it has to be moved out explicitly.
    return std::move(request);
  };

  if (impl_->multi == nullptr) return fail("The HTTP client could not be started");
  transfer->easy = curl_easy_init();
  if (transfer->easy == nullptr) return fail("The request could not be created");

  CURL* easy = transfer->easy;
  transfer->maxAnswerBytes = impl_->options.maxAnswerBytes;
  transfer->activity = &impl_->activity;
  transfer->answerBytes = &impl_->answerBytes;
  curl_easy_setopt(easy, CURLOPT_URL, spec.url.c_str());
  // The first address and redirects alike must be http or https; another scheme, or a sixth
  // redirect, ends the transfer with an error.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
  // The option call is variadic and reads a long, so the cast is needed.
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(impl_->options.connectTimeout.count()));
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!impl_->options.extraCertificateAuthorities.empty()) {
    // The named file replaces curl's bundle; the system's folder of
    // authorities keeps every public one trusted too.
    curl_easy_setopt(easy, CURLOPT_CAINFO, impl_->options.extraCertificateAuthorities.c_str());
    curl_easy_setopt(easy, CURLOPT_CAPATH, "/etc/ssl/certs");
  }
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());

  for (const auto& [name, value] : spec.headers) {
    // A line break would end the header early and turn the remainder into further header lines.
    if (name.empty() || hasLineBreak(name) || hasLineBreak(value)) {
      return fail("Invalid request header \"" + name + "\"");
    }
    // "Name;" is how libcurl sends a header with an empty value.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    // libcurl copies the line, so the local string may go; the list itself must last until
    // release().
    transfer->headers = curl_slist_append(transfer->headers, line.c_str());
  }
  // No "100-continue" round trip before a body.
  transfer->headers = curl_slist_append(transfer->headers, "Expect:");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);

  if (spec.method == HttpMethod::Post) {
    // Copied from the spec, which the caller may drop after this call, and set before its address
    // is handed to libcurl.
    transfer->body = spec.body;
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->body.data());
    // A known size: sent with Content-Length, never chunked.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(transfer->body.size()));
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }

  // Only an accepted handle enters the active map, so the failure path has no entry to undo. Bytes
  // move with the next poll(), settle() or pump().
  if (curl_multi_add_handle(impl_->multi, easy) != CURLM_OK) {
    return fail("The request could not be started");
  }
  impl_->active.emplace(easy, transfer);
  return request;
}

void CurlHttpClient::poll() {
  impl_->performUntilIdle();
}

// The budget belongs to each transfer and carries over between calls: with 200 ms allowed and 150
// already spent, this one waits at most about 50 more. A transfer that has used it up no longer
// holds the caller, though it still moves on.
void CurlHttpClient::settle(std::chrono::milliseconds budget) {
  const SteadyClock::duration allowance = budget;
  for (;;) {
    impl_->performUntilIdle();
    // Wait only for transfers that still have some of their allowance.
    SteadyClock::duration shortest = SteadyClock::duration::max();
    for (const auto& [easy, transfer] : impl_->active) {
      if (transfer->settled < allowance)
        shortest = std::min(shortest, allowance - transfer->settled);
    }
    // Nothing is active, or each active transfer has spent its allowance.
    if (shortest == SteadyClock::duration::max()) return;
    const auto start = SteadyClock::now();
    impl_->waitForActivity(shortest);
    const auto waited = SteadyClock::now() - start;
    // The wait is charged to every running transfer with time left, since they all waited
    // together.
    for (auto& [easy, transfer] : impl_->active) {
      if (transfer->settled < allowance) transfer->settled += waited;
    }
  }
}

std::size_t CurlHttpClient::inFlight() const {
  return impl_->active.size();
}

std::uint64_t CurlHttpClient::answerBytesReceived() const {
  return impl_->answerBytes;
}

void CurlHttpClient::pump(std::chrono::milliseconds limit) {
  impl_->performUntilIdle();
  // The first pass may have finished everything, and then there is nothing to wait for. Time spent
  // here is not charged to the settle() allowance.
  if (impl_->active.empty()) return;
  impl_->waitForActivity(limit);
  impl_->performUntilIdle();
}

}  // namespace zaviro::platform
