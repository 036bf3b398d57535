/*
 * Starts a real server for each test and talks to it mostly over raw sockets, because the tests
 * need malformed, unfinished or very slow requests that an ordinary HTTP client would not send.
 * The checks cover body size, range requests, connection caps, timeouts, body framing, log
 * escaping and keep-alive. Two of the tests also measure resident memory: they reset the peak,
 * note it, run the load and compare, so the reset has to come before the first reading. The
 * parameterized tests repeat one scenario over a table of cases and take the case name as the test
 * name.
 */
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "Player.h"
#include "RawSocket.h"
#include "TestServer.h"

namespace zaviro::devserver::test {
namespace {

// Memory readings here are in KiB, so a bound of 64 * kMiB is 65536 KiB.
constexpr long kMiB = 1024;  // in KiB
// The ranges test needs this target to answer 200 with more than 1000 bytes.
constexpr const char* kVideo =
    "/ContentAuthorization/UpLoadFile/objective-701.mp4?accesscode=80716";

// The peak resident memory starts again from what is resident now.
void resetPeak() {
  // Writing 5 to clear_refs makes Linux reset the process's peak resident size. The temporary
  // stream closes at the end of the statement, so the write has reached the kernel before the
  // caller takes its first reading. Without the reset an earlier, higher peak would hide any
  // growth.
  std::ofstream("/proc/self/clear_refs") << "5";
}

// The outcome of one sender. The status stays 0 when the request head could not be sent.
struct Streamed {
  int status = 0;
  // Counts whole chunks with their framing, but neither the request head nor the closing chunk.
  std::size_t sentBytes = 0;
};

// A chunked POST of up to `maxMiB` one-MiB chunks that stops as soon as the
// server answers.
Streamed streamChunked(int port, int maxMiB) {
  RawSocket socket(port);
  Streamed out;
  if (!socket.send("POST /user/RS/{RR} HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                   "application/json\r\nTransfer-Encoding: chunked\r\n\r\n"))
    return out;
  // Chunk sizes are hexadecimal: 100000 is 1048576, the same as 1 << 20. With the 8 bytes of the
  // size line and the closing CRLF each chunk is 1048586 bytes on the wire.
  const std::string chunk = "100000\r\n" + std::string(1 << 20, 'x') + "\r\n";
  for (int i = 0; i < maxMiB; ++i) {
    // A failed send ends the loop and not the test, since the server may have answered and closed
    // already. The answer is still read below.
    if (!socket.send(chunk)) break;
    out.sentBytes += chunk.size();
    if (socket.answerWaiting()) break;
  }
  // The zero chunk that ends the body is sent only when every chunk went out. After an early stop
  // the body stays unfinished, so a 413 then cannot depend on the server having seen its end.
  if (out.sentBytes == static_cast<std::size_t>(maxMiB) * chunk.size()) socket.send("0\r\n\r\n");
  out.status = statusOf(socket.readAnswer());
  return out;
}

TEST(HttpLimits, AChunkedBodyIsRefusedAsSoonAsItPassesTheLimit) {
  TestServer s;
  resetPeak();
  // Read after the server has started, so its start-up memory is not counted as growth.
  const long before = peakResidentKiB();
  const Streamed one = streamChunked(s.server().port(), 256);
  EXPECT_EQ(one.status, 413);
  // The socket buffers hold a few MiB at most: the server stopped reading.
  EXPECT_LT(one.sentBytes, 64u << 20);

  // Sized before the threads start: each thread writes through a reference to its own element, and
  // a vector that grew meanwhile would leave those references dangling.
  std::vector<Streamed> four(4);
  std::vector<std::thread> senders;
  for (auto& result : four)
    senders.emplace_back([&result, &s] { result = streamChunked(s.server().port(), 256); });
  // The results may be read only after every sender has finished.
  for (auto& t : senders) t.join();
  for (const auto& result : four) EXPECT_EQ(result.status, 413);
  // Covers the single sender and the four parallel ones, and includes the memory the senders use
  // for their own chunks.
  const long growth = peakResidentKiB() - before;
  std::printf("chunked: peak resident memory grew by %ld KiB (one sender sent %zu bytes)\n", growth,
              one.sentBytes);
  RecordProperty("PeakGrowthKiB", std::to_string(growth));
  // Five senders offer up to 256 MiB each, so holding even one whole body in memory would break
  // this bound.
  EXPECT_LT(growth, 64 * kMiB);

  // A chunked body within the limit is read as any other.
  RawSocket small(s.server().port());
  // Two chunks of one byte each decode to the body {}. The second carries a chunk extension and
  // the closing chunk is followed by a trailer field, neither of which may end up in the body.
  small.send(
      "POST /user/RS/{RR} HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n"
      "1\r\n{\r\n1;ext=1\r\n}\r\n0\r\nX-Trailer: 1\r\n\r\n");
  const std::string answer = small.readAnswer();
  EXPECT_EQ(statusOf(answer), 200);
  EXPECT_NE(bodyOf(answer).find("\"Reason\":1"), std::string::npos) << answer;
}

// The ranges go into the header unchecked, so a case can ask for whatever it likes.
std::string rangeRequest(const std::string& ranges) {
  return std::string("GET ") + kVideo + " HTTP/1.1\r\nHost: a\r\nRange: bytes=" + ranges +
         "\r\n\r\n";
}

// Joins n copies with commas: copies("0-", 3) gives 0-,0-,0- and n = 0 gives an empty string.
std::string copies(const std::string& range, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i == 0 ? "" : ",") + range;
  return out;
}

TEST(HttpLimits, ManyRangesGetTheWholeFileOnce) {
  TestServer s;
  auto whole = s.get(kVideo);
  ASSERT_TRUE(whole);
  ASSERT_EQ(whole->status, 200);
  // The expected sizes below come from this plain download, so they follow the file if it changes.
  const std::size_t size = whole->body.size();
  // Keeps the ranges 0-99 and 50-149 inside the file; a shorter one would change what those cases
  // mean.
  ASSERT_GT(size, 1000u);

  struct Case {
    const char* name;
    std::string ranges;
    int status;
    std::size_t bodyBytes;
  };
  // Both ends of a range are inclusive, so 0-99 is 100 bytes. A file of size bytes ends at offset
  // size - 1, so a range starting at size has nothing to give and gets 416. Several ranges in one
  // request get a plain 200 with the file once, where 900 copies would otherwise multiply the
  // answer by 900.
  const Case cases[] = {
      {"OneRange", "0-99", 206, 100},
      {"TheSameRangeNineHundredTimes", copies("0-", 900), 200, size},
      {"OverlappingRanges", "0-99,50-149", 200, size},
      {"PastTheEnd", std::to_string(size) + "-", 416, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawSocket socket(s.server().port());
    socket.send(rangeRequest(c.ranges));
    const std::string answer = socket.readAnswer();
    EXPECT_EQ(statusOf(answer), c.status);
    EXPECT_EQ(bodyOf(answer).size(), c.bodyBytes);
  }

  // Reset again while the downloaded body is still held, so that it counts in the starting point
  // and not as growth.
  resetPeak();
  const long before = peakResidentKiB();
  std::vector<std::size_t> received(16);
  std::vector<std::thread> askers;
  for (auto& bytes : received)
    askers.emplace_back([&bytes, &s] {
      RawSocket socket(s.server().port());
      socket.send(rangeRequest(copies("0-", 100)));
      // Only the length is kept; the body itself is freed at the end of the statement.
      bytes = bodyOf(socket.readAnswer()).size();
    });
  for (auto& t : askers) t.join();
  for (std::size_t bytes : received) EXPECT_EQ(bytes, size);
  const long growth = peakResidentKiB() - before;
  std::printf("ranges: 16 requests of 100 ranges, peak resident memory grew by %ld KiB\n", growth);
  RecordProperty("PeakGrowthKiB", std::to_string(growth));
  EXPECT_LT(growth, 64 * kMiB);
}

TEST(HttpLimits, ANormalRequestIsAnsweredAmongIdleAndDrippingConnections) {
  // Both ends of each connection are open in this process, so 2300 connections take about 4600
  // descriptors. The limit has to be raised before the first one is opened.
  allowManyFiles();
  ServerOptions o = TestServer::defaults();
  o.maxConnections = 4000;
  // All the connections come from the same address, so this cap has to exceed 2300 as well as the
  // total.
  o.maxConnectionsPerAddress = 4000;
  TestServer s(o);
  std::vector<RawSocket> idle;
  for (int i = 0; i < 2000; ++i) {
    idle.emplace_back(s.server().port());
    ASSERT_TRUE(idle.back().connected()) << i;
  }
  std::vector<RawSocket> dripping;
  for (int i = 0; i < 300; ++i) {
    dripping.emplace_back(s.server().port());
    ASSERT_TRUE(dripping.back().connected()) << i;
    // There is no blank line, so the head stays unfinished and the server has to keep waiting for
    // the rest.
    dripping.back().send("POST /user/RS/{RR} HTTP/1.1\r\nHost: a\r\n");
  }
  for (int round = 0; round < 3; ++round) {
    // Each round adds one more header line to every unfinished head, so these connections have
    // just been active when the normal request arrives.
    for (int i = 0; i < 300; ++i)
      dripping[static_cast<std::size_t>(i)].send("X-Drip-" + std::to_string(round) + ": 1\r\n");
    // A new client each round, so the measured time includes setting up a connection.
    httplib::Client client("127.0.0.1", s.server().port());
    client.set_read_timeout(20, 0);
    client.set_connection_timeout(20, 0);
    const auto started = std::chrono::steady_clock::now();
    auto answer = client.Get("/");
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    ASSERT_TRUE(answer) << "round " << round;
    EXPECT_EQ(answer->status, 200);
    std::printf("round %d: answered in %.2f ms among 2000 idle and 300 dripping connections\n",
                round, ms);
    // The time is recorded but not checked; the only bounds on it are the client's timeouts of 20
    // seconds.
    RecordProperty("LatencyMsRound" + std::to_string(round), std::to_string(ms));
  }
}

struct CapCase {
  const char* name;
  int total;
  int perAddress;
};

// GoogleTest finds this overload by argument type and prints the name instead of the bytes of the
// struct.
void PrintTo(const CapCase& c, std::ostream* os) {
  *os << c.name;
}

class ConnectionCapTest : public ::testing::TestWithParam<CapCase> {};

TEST_P(ConnectionCapTest, AConnectionAtTheCapIsAnswered503) {
  // Each case sets one cap to 8 and the other far above it, so the refusal can only come from the
  // cap under test.
  ServerOptions o = TestServer::defaults();
  o.maxConnections = GetParam().total;
  o.maxConnectionsPerAddress = GetParam().perAddress;
  TestServer s(o);
  // Connections with a request under way: none of them can give way.
  std::vector<RawSocket> held;
  // Eight connections fill the cap exactly, which makes the next one the ninth.
  for (int i = 0; i < 8; ++i) {
    held.emplace_back(s.server().port());
    held.back().send("GET / HTTP/1.1\r\n");
  }
  RawSocket extra(s.server().port());
  extra.send("GET / HTTP/1.1\r\nHost: a\r\n\r\n");
  const std::string refused = extra.readAnswer();
  EXPECT_EQ(statusOf(refused), 503) << refused;
  EXPECT_NE(refused.find("Connection: close"), std::string::npos);
  EXPECT_TRUE(extra.closedByPeer());

  // One of the held connections goes: there is room again.
  held.pop_back();
  int status = 0;
  // The server notices the closed connection in its own time, so early tries may still be refused.
  // Each try's socket is gone before the next one opens, so the tries do not fill the cap
  // themselves.
  for (int tries = 0; tries < 200 && status != 200; ++tries) {
    RawSocket again(s.server().port());
    again.send("GET / HTTP/1.1\r\nHost: a\r\n\r\n");
    status = statusOf(again.readAnswer());
  }
  EXPECT_EQ(status, 200);
}

INSTANTIATE_TEST_SUITE_P(Caps, ConnectionCapTest,
                         ::testing::Values(CapCase{"Total", 8, 512},
                                           CapCase{"PerAddress", 1024, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HttpLimits, SlowAndIdleConnectionsAreClosedAtTheirTimeouts) {
  ServerOptions o = TestServer::defaults();
  // Both timeouts are short to keep the test quick. As they are equal, the test does not show
  // which of them closed the idle connection.
  o.readTimeoutMs = 200;
  o.keepAliveTimeoutMs = 200;
  TestServer s(o);
  RawSocket dripping(s.server().port());
  // The head has begun but never ends, which earns a 408 before the close. For the connection that
  // sent nothing only the close is checked.
  dripping.send("GET / HTTP/1.1\r\nHost: a\r\n");
  RawSocket idle(s.server().port());
  RawSocket afterAnswer(s.server().port());
  afterAnswer.send("GET / HTTP/1.1\r\nHost: a\r\n\r\n");
  EXPECT_EQ(statusOf(afterAnswer.readAnswer()), 200);

  EXPECT_EQ(statusOf(dripping.readAnswer()), 408);
  EXPECT_TRUE(dripping.closedByPeer());
  EXPECT_TRUE(idle.closedByPeer());
  EXPECT_TRUE(afterAnswer.closedByPeer());
}

struct FramingCase {
  const char* name;
  std::string request;
  int status;
};

void PrintTo(const FramingCase& c, std::ostream* os) {
  *os << c.name;
}

// Stops after the Host line without the blank line, so each case adds its own fields and ends the
// head itself.
const std::string kPost = "POST /user/RS/{RR} HTTP/1.1\r\nHost: a\r\n";

class FramingTest : public ::testing::TestWithParam<FramingCase> {};

TEST_P(FramingTest, TheBodyIsFramedOneWayOrRefused) {
  TestServer s;
  RawSocket socket(s.server().port());
  socket.send(GetParam().request);
  const std::string answer = socket.readAnswer();
  EXPECT_EQ(statusOf(answer), GetParam().status) << answer;
  // After a refusal the server cannot tell where the next request would begin, so the connection
  // must not be reused.
  if (GetParam().status != 200) {
    EXPECT_TRUE(socket.closedByPeer());
  }
  // A sign-in on the same server shows that the bad request did it no harm.
  Player p(s);
  EXPECT_EQ(p.signIn("demo@zaviro.test", "zaviro-demo").Reason, 2);
}

// Two equal lengths are refused just like a length combined with chunking, because either leaves
// two statements of where the body ends. LengthTooLarge sends no body at all, so its 413 has to
// come from the header alone. In the control character case the literal is split after \x01
// because a hex escape takes in every hex digit that follows, and the letter c is one.
INSTANTIATE_TEST_SUITE_P(
    Requests, FramingTest,
    ::testing::Values(
        FramingCase{"PlainLength", kPost + "Content-Length: 2\r\n\r\n{}", 200},
        FramingCase{"Chunked", kPost + "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
                    200},
        FramingCase{"LengthNotANumber", kPost + "Content-Length: abc\r\n\r\n{}", 400},
        FramingCase{"NegativeLength", kPost + "Content-Length: -2\r\n\r\n{}", 400},
        FramingCase{"TwoNumbersInOneLength", kPost + "Content-Length: 1 2\r\n\r\n{}", 400},
        FramingCase{"TwoLengths", kPost + "Content-Length: 2\r\nContent-Length: 2\r\n\r\n{}", 400},
        FramingCase{
            "LengthAndChunked",
            kPost + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
            400},
        FramingCase{"UnknownCoding", kPost + "Transfer-Encoding: gzip, chunked\r\n\r\n", 501},
        FramingCase{"ChunkSizeNotHex", kPost + "Transfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n",
                    400},
        FramingCase{"LengthTooLarge", kPost + "Content-Length: 99999999999999\r\n\r\n", 413},
        FramingCase{"ControlCharacterInAField",
                    kPost + "X-A: b\x01"
                            "c\r\nContent-Length: 2\r\n\r\n{}",
                    400},
        FramingCase{"FoldedField", kPost + "X-A: b\r\n c\r\nContent-Length: 2\r\n\r\n{}", 400}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HttpLimits, ControlCharactersNeverReachTheLogRaw) {
  TestServer s;
  // Lines logged before this point are skipped below.
  const auto before = s.logLines().size();
  for (const char* target : {"/Game/GQOTD/1\x1b[2J", "/Game/GQOTD/2\x7f", "/user/UFP/a\x01@b.c"}) {
    RawSocket socket(s.server().port());
    socket.send(std::string("GET ") + target + " HTTP/1.1\r\nHost: a\r\n\r\n");
    // Any status will do, as 0 would mean no answer; the test is about what gets logged.
    EXPECT_NE(statusOf(socket.readAnswer()), 0) << target;
  }
  const auto lines = s.logLines();
  ASSERT_GE(lines.size(), before + 3);
  for (std::size_t i = before; i < lines.size(); ++i)
    for (char c : lines[i]) {
      // A plain char may be signed, and then the bytes of UTF-8 text would be negative and count
      // as below 0x20.
      const auto u = static_cast<unsigned char>(c);
      EXPECT_FALSE(u < 0x20 || u == 0x7F) << "raw control character in: " << lines[i];
    }

  // Whatever a caller writes, the line comes out escaped.
  std::vector<std::string> written;
  ServerLog log([&written](std::string_view line) { written.emplace_back(line); });
  log.line("mail to a\nforged line\r\x1b[2J\x7f بريد");
  ASSERT_EQ(written.size(), 1u);
  // Line feed, carriage return, escape and delete each become a backslash, an x and two hex
  // digits, so one call stays one line. The Arabic text passes through unchanged.
  EXPECT_EQ(written[0], "mail to a\\x0Aforged line\\x0D\\x1B[2J\\x7F بريد");
}

TEST(HttpLimits, KeepAliveFollowsTheClientsVersion) {
  TestServer s;
  struct Case {
    const char* request;
    const char* connection;  // the answer's Connection field, "" when none
    bool kept;
  };
  // HTTP/1.1 keeps the connection unless told to close it, and HTTP/1.0 closes it unless asked to
  // keep it. The answer names its choice except in the plain 1.1 case.
  const Case cases[] = {
      {"GET / HTTP/1.1\r\nHost: a\r\n\r\n", "", true},
      {"GET / HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", "close", false},
      {"GET / HTTP/1.0\r\n\r\n", "close", false},
      {"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", "keep-alive", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    RawSocket socket(s.server().port());
    socket.send(c.request);
    const std::string answer = socket.readAnswer();
    EXPECT_EQ(statusOf(answer), 200);
    // The name with its colon and space is 12 characters, so the value starts at at + 12 and runs
    // to the next CRLF. With no such field the result is empty.
    const auto at = answer.find("Connection: ");
    const std::string field =
        at == std::string::npos ? "" : answer.substr(at + 12, answer.find("\r\n", at) - at - 12);
    EXPECT_EQ(field, c.connection);
    if (c.kept) {
      // A second request on the same connection is answered too.
      socket.send(c.request);
      EXPECT_EQ(statusOf(socket.readAnswer()), 200);
    } else {
      EXPECT_TRUE(socket.closedByPeer());
    }
  }

  // Requests sent together are answered in order.
  RawSocket together(s.server().port());
  // The length of 2 ends the first body right after {}, so the GET that follows must be read as a
  // new request and not as more body.
  together.send(kPost + "Content-Length: 2\r\n\r\n{}GET / HTTP/1.1\r\nHost: a\r\n\r\n");
  EXPECT_NE(bodyOf(together.readAnswer()).find("\"Reason\":1"), std::string::npos);
  EXPECT_EQ(bodyOf(together.readAnswer()), "zaviro-devserver\n");
}

TEST(HttpLimits, AHalfClosedClientIsStillAnswered) {
  TestServer s;
  RawSocket get(s.server().port());
  get.send("GET / HTTP/1.1\r\nHost: a\r\n\r\n");
  // Closes only the sending side. The server sees the end of input right after the request and
  // must not take it for a client that has gone.
  get.halfClose();
  const std::string answer = get.readAll();
  EXPECT_EQ(statusOf(answer), 200) << answer;
  EXPECT_EQ(bodyOf(answer), "zaviro-devserver\n");

  // The same with a body, where the end of input follows the last body byte.
  RawSocket post(s.server().port());
  post.send(kPost + "Content-Length: 2\r\n\r\n{}");
  post.halfClose();
  const std::string posted = post.readAll();
  EXPECT_EQ(statusOf(posted), 200) << posted;
  EXPECT_NE(bodyOf(posted).find("\"Reason\":1"), std::string::npos) << posted;
}

}  // namespace
}  // namespace zaviro::devserver::test
