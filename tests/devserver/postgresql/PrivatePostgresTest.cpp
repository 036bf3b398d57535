#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/PrivatePostgres.h"

namespace zaviro::devserver::test {
namespace {

struct ConnectionCloser {
  void operator()(PGconn* c) const { PQfinish(c); }
};
using Connection = std::unique_ptr<PGconn, ConnectionCloser>;

// Whether a query runs on `url`; the server's message otherwise.
std::string tryQuery(const std::string& url, const std::string& sql) {
  Connection c(PQconnectdb(url.c_str()));
  if (PQstatus(c.get()) != CONNECTION_OK) return PQerrorMessage(c.get());
  PGresult* r = PQexec(c.get(), sql.c_str());
  std::string outcome = PQresultStatus(r) == PGRES_TUPLES_OK ? "ok" : PQresultErrorMessage(r);
  PQclear(r);
  return outcome;
}

// The harness the PostgreSQL tests stand on: a server of our own that only
// the right password opens, that can be stopped and started again, and that
// leaves nothing behind.
TEST(PrivatePostgresTest, StartsStopsAndLeavesNothing) {
  std::string folder;
  std::string url;
  {
    testsupport::PrivatePostgres pg;
    if (!pg.installed()) GTEST_SKIP() << pg.error();
    ASSERT_TRUE(pg.running()) << pg.error();
    folder = pg.folder();
    url = pg.url();
    EXPECT_EQ(tryQuery(url, "SELECT 1"), "ok");
    EXPECT_NE(tryQuery(pg.urlWithPassword("wrong"), "SELECT 1").find("password"),
              std::string::npos);
    const std::string other = pg.createDatabase("other");
    ASSERT_FALSE(other.empty());
    EXPECT_EQ(tryQuery(other, "SELECT 1"), "ok");

    ASSERT_TRUE(pg.halt());
    EXPECT_NE(tryQuery(url, "SELECT 1"), "ok");
    ASSERT_TRUE(pg.resume());
    EXPECT_EQ(tryQuery(url, "SELECT 1"), "ok");
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_NE(tryQuery(url, "SELECT 1"), "ok");
}

}  // namespace
}  // namespace zaviro::devserver::test
