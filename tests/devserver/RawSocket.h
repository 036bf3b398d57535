#pragma once

#include <string>
#include <string_view>

namespace zaviro::devserver::test {

// A TCP connection to 127.0.0.1 that sends exactly the bytes given: for
// requests no HTTP client would write. Reads wait at most 30 s, so a server
// that never answers fails the test instead of hanging it.
class RawSocket {
 public:
  explicit RawSocket(int port);
  ~RawSocket();
  RawSocket(RawSocket&& other) noexcept;
  RawSocket(const RawSocket&) = delete;
  RawSocket& operator=(const RawSocket&) = delete;

  bool connected() const { return fd_ >= 0; }
  // False once the peer no longer takes bytes.
  bool send(std::string_view bytes);
  void halfClose();
  // Everything until the peer closes (or the wait runs out).
  std::string readAll();
  // One answer: its head and a body of its Content-Length.
  std::string readAnswer();
  // True when an answer (or the end) can be read without waiting.
  bool answerWaiting();
  // True when the peer closed (read gives end of file or a reset).
  bool closedByPeer();

 private:
  int fd_ = -1;
  std::string pending_;  // read beyond the last answer
};

// "HTTP/1.1 413 ..." -> 413; 0 when there is no status line.
int statusOf(std::string_view answer);
std::string bodyOf(std::string_view answer);

// The process's peak resident memory in KiB (VmHWM).
long peakResidentKiB();

// Raises the limit of open files to what the system allows.
void allowManyFiles();

}  // namespace zaviro::devserver::test
