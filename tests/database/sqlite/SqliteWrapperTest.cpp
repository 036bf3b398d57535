/*
 * Exercises the SQLite wrapper on a real database file. The fixture writes one row of known values
 * into a fresh folder, and the tests open connections of their own on that file. Statements report
 * through the connection they came from, so a failed bind or read is looked for in its ok() and
 * error(). Tests that ask what really reached the file read it back through another connection.
 */
#include <gtest/gtest.h>

#include <limits>

#include "database/sqlite/SqliteConnection.h"
#include "database/sqlite/SqliteStatement.h"
#include "database/sqlite/SqliteTransaction.h"
#include "support/TestPlatform.h"

namespace zaviro::db {
namespace {

namespace fs = std::filesystem;

class SqliteWrapperTest : public ::testing::Test {
 protected:
  // The folder member is built before this body runs, so file() already has a path. The connection
  // is local and gone before a test opens its own.
  SqliteWrapperTest() {
    SqliteConnection create(file(), SqliteConnection::OpenMode::ReadWriteCreate);
    create.execute(
        "CREATE TABLE Sample (Id INTEGER PRIMARY KEY, Count INTEGER, Amount REAL, Name TEXT, "
        "Maybe INTEGER)");
    create.execute("INSERT INTO Sample VALUES (1, 7, 2.5, 'seven', NULL)");
    // ASSERT macros return from a void function and cannot stand in a constructor, hence EXPECT.
    // One look at ok() covers both statements, since a failure stays on the connection.
    EXPECT_TRUE(create.ok()) << create.error();
  }
  fs::path file() const { return folder.path() / "sample.s3db"; }

  testsupport::TempFolder folder;
};

enum class Read { Integer, Real, Text };

struct StorageCase {
  const char* column;
  Read read;
  bool ok;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StorageCase. A failing case is then shown as, say, "Amount read as integer".
void PrintTo(const StorageCase& c, std::ostream* os) {
  *os << c.column << " read as "
      << (c.read == Read::Integer ? "integer"
          : c.read == Read::Real  ? "real"
                                  : "text");
}

class StorageClassReads : public SqliteWrapperTest,
                          public ::testing::WithParamInterface<StorageCase> {};

TEST_P(StorageClassReads, AReadOfAnotherStorageClassIsAnError) {
  const StorageCase& c = GetParam();
  SqliteConnection connection(file());
  SqliteStatement statement = connection.prepare("SELECT * FROM Sample WHERE Id = 1");
  ASSERT_TRUE(statement.step());
  // The values read are not looked at: a mismatch shows on the connection, which is new for each
  // case, so one failure cannot carry into the next.
  switch (c.read) {
    case Read::Integer:
      statement.integer(c.column);
      break;
    case Read::Real:
      statement.real(c.column);
      break;
    case Read::Text:
      statement.text(c.column);
      break;
  }
  EXPECT_EQ(connection.ok(), c.ok) << c.column << ": " << connection.error();
  if (!c.ok) {
    EXPECT_NE(connection.error().find(c.column), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Columns, StorageClassReads,
                         ::testing::Values(StorageCase{"Count", Read::Integer, true},
                                           StorageCase{"Count", Read::Real, false},
                                           StorageCase{"Count", Read::Text, false},
                                           StorageCase{"Amount", Read::Real, true},
                                           StorageCase{"Amount", Read::Integer, false},
                                           StorageCase{"Name", Read::Text, true},
                                           StorageCase{"Name", Read::Integer, false},
                                           // NULL read without testing for it first
                                           StorageCase{"Maybe", Read::Integer, false},
                                           StorageCase{"Maybe", Read::Text, false},
                                           StorageCase{"NoSuchColumn", Read::Integer, false}));

TEST_F(SqliteWrapperTest, NullTestedReadsGiveZeroOrEmpty) {
  SqliteConnection connection(file());
  // Again is no column of the table, so the read below has to find it by its name in the result.
  SqliteStatement statement = connection.prepare("SELECT Maybe, Maybe AS Again FROM Sample");
  ASSERT_TRUE(statement.step());
  EXPECT_TRUE(statement.isNull("Maybe"));
  // These two reads test for NULL themselves and leave the connection ok, where integer("Maybe")
  // on the same row is an error.
  EXPECT_EQ(statement.integerOrZero("Maybe"), 0);
  EXPECT_EQ(statement.textOrEmpty("Again"), "");
  EXPECT_TRUE(connection.ok()) << connection.error();
}

TEST_F(SqliteWrapperTest, IntegersOutside32BitsAreNeitherReadNorWritten) {
  {
    SqliteConnection connection(file());
    SqliteStatement insert = connection.prepare("INSERT INTO Sample (Id, Count) VALUES (2, ?1)");
    // Widened to 64 bits before the addition, which would otherwise overflow: 2147483647 + 1 gives
    // 2147483648, the first value too large.
    insert.bindInt(1, std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1);
    EXPECT_FALSE(insert.run());
    EXPECT_NE(connection.error().find("32 bits"), std::string::npos) << connection.error();
  }
  {
    SqliteConnection connection(file());
    // The literal gets the value into the file without passing bindInt's range check.
    connection.execute("UPDATE Sample SET Count = 4294967296 WHERE Id = 1");
    SqliteStatement statement = connection.prepare("SELECT Count FROM Sample WHERE Id = 1");
    ASSERT_TRUE(statement.step());
    // 4294967296 is 2^32, whose low 32 bits are all zero, so a truncated read would give 0 as
    // well. The failed ok() is what tells a refusal from a truncation.
    EXPECT_EQ(statement.integer("Count"), 0);
    EXPECT_FALSE(connection.ok());
  }
}

TEST_F(SqliteWrapperTest, TheFirstFailureStopsEverythingAfterIt) {
  SqliteConnection connection(file());
  connection.execute("INSERT INTO Missing VALUES (1)");
  const std::string first = connection.error();
  EXPECT_NE(first.find("Missing"), std::string::npos);
  // A valid statement, refused only because the connection already carries a failure; the error
  // must still be the first one.
  EXPECT_FALSE(connection.execute("UPDATE Sample SET Count = 99"));
  EXPECT_EQ(connection.error(), first);

  // The failed connection runs nothing more, so a fresh one looks at the row: 7 and not 99 shows
  // that the update never ran.
  SqliteConnection check(file());
  SqliteStatement statement = check.prepare("SELECT Count FROM Sample WHERE Id = 1");
  ASSERT_TRUE(statement.step());
  EXPECT_EQ(statement.integer("Count"), 7);
}

// What the dev server reads and writes through: whole 64-bit integers, columns
// by position (still checked for their storage class), and a connection that
// goes on once a failed unit of work is over.
TEST_F(SqliteWrapperTest, TheServersReadsByPositionAreWholeAndChecked) {
  SqliteConnection connection(file());
  const std::int64_t big = std::int64_t{1} << 40;
  SqliteStatement insert =
      connection.prepare("INSERT INTO Sample (Id, Count, Amount, Name) VALUES (3, ?1, 1.5, 'x')");
  insert.bindInt64(1, big);
  ASSERT_TRUE(insert.run()) << connection.error();
  // COUNT(*) folds the result into one row, and SQLite takes the plain columns from a row of the
  // group. With a single match for Id 3 that row is certain.
  SqliteStatement read =
      connection.prepare("SELECT Count, Amount, Name, Maybe, COUNT(*) FROM Sample WHERE Id = 3");
  ASSERT_TRUE(read.step());
  EXPECT_EQ(read.int64At(0), big);
  EXPECT_EQ(read.realAt(1), 1.5);
  EXPECT_EQ(read.textAt(2), "x");
  EXPECT_TRUE(read.isNullAt(3));
  EXPECT_EQ(read.int64At(4), 1);
  EXPECT_TRUE(connection.ok()) << connection.error();
  EXPECT_EQ(read.int64At(2), 0);  // a text read as an integer
  EXPECT_NE(connection.error().find("Name holds TEXT"), std::string::npos) << connection.error();

  // Without this the update below would be refused, as after any first failure.
  connection.clearFailure();
  EXPECT_TRUE(connection.ok());
  EXPECT_TRUE(connection.execute("UPDATE Sample SET Count = 8 WHERE Id = 1"));
  // The result has positions 0 to 4; one beyond them gives 0 and an error, like a wrong storage
  // class.
  EXPECT_EQ(read.int64At(9), 0);
  EXPECT_NE(connection.error().find("no column 9"), std::string::npos) << connection.error();
}

TEST_F(SqliteWrapperTest, BoundTextIsAValueNeverSql) {
  // Pasted between quotes, this would end the literal and the INSERT and then drop the table.
  // Bound, it has to come back character for character.
  const std::string hostile = "x'); DROP TABLE Sample; --";
  {
    SqliteConnection connection(file());
    SqliteStatement insert = connection.prepare("INSERT INTO Sample (Id, Name) VALUES (3, ?1)");
    insert.bindText(1, hostile);
    EXPECT_TRUE(insert.run()) << connection.error();
  }
  SqliteConnection connection(file());
  SqliteStatement statement = connection.prepare("SELECT Name FROM Sample WHERE Id = 3");
  ASSERT_TRUE(statement.step());
  EXPECT_EQ(statement.text("Name"), hostile);
}

TEST_F(SqliteWrapperTest, ATransactionNotCommittedLeavesNothing) {
  {
    SqliteConnection connection(file());
    // Declared after the connection, so it is destroyed first, while the connection it works on
    // still exists.
    SqliteTransaction transaction(connection);
    connection.execute("UPDATE Sample SET Count = 8");
    // Id 1 is the fixture's row. The update before it succeeded and has to be undone along with
    // the failed insert.
    connection.execute("INSERT INTO Sample (Id) VALUES (1)");  // duplicate key
    EXPECT_FALSE(transaction.commit());
  }
  {
    SqliteConnection connection(file());
    SqliteTransaction transaction(connection);
    connection.execute("UPDATE Sample SET Count = 9");
    // left without commit
  }
  SqliteConnection connection(file());
  SqliteStatement statement = connection.prepare("SELECT Count FROM Sample WHERE Id = 1");
  ASSERT_TRUE(statement.step());
  // The two blocks wrote 8 and 9, so a wrong value here also tells which of them leaked.
  EXPECT_EQ(statement.integer("Count"), 7);
}

TEST_F(SqliteWrapperTest, OpeningAMissingFileFailsWithoutCreatingIt) {
  const fs::path missing = folder.path() / "missing.s3db";
  // The default mode opens existing files only; creating one takes ReadWriteCreate, as in the
  // fixture.
  SqliteConnection connection(missing);
  EXPECT_FALSE(connection.ok());
  EXPECT_FALSE(fs::exists(missing));
}

}  // namespace
}  // namespace zaviro::db
