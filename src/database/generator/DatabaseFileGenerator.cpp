// Builds the packaged database file from the SQL kept beside this program:
//   zaviro_database_generator <output.s3db> <file.sql>...
// The files run in order inside one transaction into a new file beside the
// output. When the result equals the existing output byte for byte, the
// output is left alone, so its modification time moves only when its content
// does (a newer packaged file makes every installation carry its rows over).

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::optional<std::string> readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return out.str();
}

bool run(sqlite3* db, const std::string& sql, const std::string& where) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::cerr << "zaviro_database_generator: " << where << ": "
              << (message != nullptr ? message : "unknown error") << "\n";
    sqlite3_free(message);
    return false;
  }
  return true;
}

bool build(const fs::path& target, const std::vector<fs::path>& sources) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(target.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    std::cerr << "zaviro_database_generator: cannot create " << target << ": "
              << (db != nullptr ? sqlite3_errmsg(db) : "out of memory") << "\n";
    sqlite3_close(db);
    return false;
  }
  bool ok = run(db, "BEGIN", "begin");
  for (const auto& source : sources) {
    if (!ok) break;
    auto sql = readWhole(source);
    if (!sql) {
      std::cerr << "zaviro_database_generator: cannot read " << source << "\n";
      ok = false;
      break;
    }
    ok = run(db, *sql, source.filename().string());
  }
  ok = ok && run(db, "COMMIT", "commit");
  ok = ok && run(db, "VACUUM", "vacuum");
  if (sqlite3_close(db) != SQLITE_OK) ok = false;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: zaviro_database_generator <output.s3db> <file.sql>...\n";
    return 2;
  }
  const fs::path output = argv[1];
  std::vector<fs::path> sources(argv + 2, argv + argc);
  const fs::path temp = output.string() + ".generating";

  std::error_code ec;
  fs::remove(temp, ec);
  fs::remove(temp.string() + "-journal", ec);
  if (!build(temp, sources)) {
    fs::remove(temp, ec);
    return 1;
  }

  auto fresh = readWhole(temp);
  auto existing = readWhole(output);
  if (fresh && existing && *fresh == *existing) {
    fs::remove(temp, ec);
    return 0;
  }
  fs::rename(temp, output, ec);
  if (ec) {
    std::cerr << "zaviro_database_generator: cannot replace " << output << ": " << ec.message()
              << "\n";
    fs::remove(temp, ec);
    return 1;
  }
  return 0;
}
