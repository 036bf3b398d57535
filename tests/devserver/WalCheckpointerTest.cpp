#include "WalCheckpointer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "ServerLog.h"
#include "SqliteStore.h"
#include "support/TempFolder.h"

namespace zaviro::devserver::test {
namespace {

namespace fs = std::filesystem;

sqlite3* openInWal(const fs::path& file) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db,
                         "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                         "CREATE TABLE IF NOT EXISTS Filler (Text TEXT);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  return db;
}

long long rowsOf(const fs::path& file) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM Filler", -1, &s, nullptr);
  const long long n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
  sqlite3_finalize(s);
  sqlite3_close(db);
  return n;
}

// A log written while a reader held it (as one always does under load) is
// copied back into the database by a round of the checkpointer once the
// reader is done, and nothing written is lost.
TEST(WalCheckpointer, CopiesTheLogBackIntoTheDatabase) {
  testsupport::TempFolder folder;
  const fs::path file = folder.path() / "zaviro.db";
  sqlite3* writer = openInWal(file);
  sqlite3* reader = openInWal(file);
  ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM Filler;", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_stmt* insert = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(writer, "INSERT INTO Filler VALUES (?)", -1, &insert, nullptr),
            SQLITE_OK);
  const std::string text(4000, 'x');
  for (int i = 0; i < 500; ++i) {
    sqlite3_bind_text(insert, 1, text.c_str(), static_cast<int>(text.size()), SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  ASSERT_GT(fs::file_size(file.string() + "-wal"), 1u << 20);
  ASSERT_LT(fs::file_size(file), 1u << 20) << "nothing was copied back yet";
  ASSERT_EQ(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);

  ServerLog log([](std::string_view) {});
  WalCheckpointer checkpointer(file.string(), log);
  std::string error;
  ASSERT_TRUE(checkpointer.open(error)) << error;
  checkpointer.checkpoint();
  EXPECT_GT(fs::file_size(file), 1u << 20) << "the log was copied back into the database";
  EXPECT_EQ(rowsOf(file), 500);
  sqlite3_close(reader);
  sqlite3_close(writer);
}

// Under steady load some reader is always inside the log, so copying it back
// never lets it start again and it grows as long as the load lasts. Past its
// bound a round truncates it, on the store's own writer; a reader still
// inside holds that off for the round, without holding up the store's
// writes, and the next round after it left truncates.
TEST(WalCheckpointer, TruncatesALogPastItsBoundOnceNoReaderIsInIt) {
  testsupport::TempFolder folder;
  const fs::path file = folder.path() / "zaviro.db";
  std::string error;
  auto store = openSqliteStore(file.string(), error);
  ASSERT_TRUE(store) << error;
  auto write = [&](std::string_view sql) {
    Connection* writer = store->acquire();
    const bool ok = writer->execScript(sql, error);
    store->release(writer);
    return ok;
  };
  ASSERT_TRUE(write("CREATE TABLE Filler (Text TEXT)")) << error;
  ASSERT_TRUE(
      write("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
            "INSERT INTO Filler SELECT hex(zeroblob(2000)) FROM n"))
      << error;
  const std::string log = file.string() + "-wal";
  ASSERT_GT(fs::file_size(log), 1u << 20);

  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &reader), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM Filler;", nullptr, nullptr, nullptr),
            SQLITE_OK);
  ServerLog serverLog([](std::string_view) {});
  WalCheckpointer checkpointer(file.string(), serverLog, store.get(), 64u << 10);
  ASSERT_TRUE(checkpointer.open(error)) << error;
  checkpointer.checkpoint();
  EXPECT_GT(fs::file_size(log), 1u << 20) << "a reader was inside the log";
  EXPECT_TRUE(write("INSERT INTO Filler VALUES ('after')")) << error;

  ASSERT_EQ(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(reader);
  checkpointer.checkpoint();
  EXPECT_EQ(fs::file_size(log), 0u) << "the log starts again from its beginning";
  EXPECT_EQ(rowsOf(file), 501);
  EXPECT_TRUE(write("INSERT INTO Filler VALUES ('later')")) << error;
  EXPECT_EQ(rowsOf(file), 502);
}

}  // namespace
}  // namespace zaviro::devserver::test
