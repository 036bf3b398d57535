#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zaviro::db {

// File-level care of the database's working copy: recognising a file that
// cannot be a database, carrying the user's rows into a newer packaged copy,
// and moving an unusable copy aside.
class WorkingCopy {
 public:
  // The table holding this copy's installation id.
  static constexpr const char* InstallationTable = "DeviceInstallation";

  enum class CarryResult {
    Carried,        // the new copy holds the user's rows
    OldUnreadable,  // the old copy is not a readable database; nothing carried
    Failed,         // the old copy is readable but carrying failed; nothing carried
  };

  // SQLite's rollback journal of a database file.
  static std::filesystem::path journalOf(const std::filesystem::path& database);

  // False (with `reason`) when the file cannot be a usable database: not a
  // regular file, no SQLite header, an impossible page size, or shorter than
  // its header says (truncated). Reads only the header and the file size.
  // A file with a rollback journal beside it passes: SQLite restores it.
  static bool looksLikeDatabase(const std::filesystem::path& path, std::string& reason);

  // Copies into `newCopy` the rows the user made: login records, profiles,
  // progress, stored exams, the question of the day, the preference values,
  // and the levels' top scores. Catalogue rows stay as the new copy has them.
  // Columns are carried by name where both copies have them. One transaction:
  // on any failure `newCopy` keeps none of the carried rows.
  static CarryResult carryUserRows(const std::filesystem::path& newCopy,
                                   const std::filesystem::path& oldCopy, std::string& error);

  // False (with `reason`) when a file that opens as a database is damaged
  // all the same: SQLite's quick check finds a fault, or a table the
  // application reads is missing. A failure that says nothing about the
  // file's content (it cannot be opened, it is locked) counts as sound.
  static bool isSound(const std::filesystem::path& path, std::string& reason);

  struct Salvage {
    int carried = 0;  // rows that reached the new copy
    int lost = 0;     // rows, or whole tables, that could not be read
  };
  // Copies into `newCopy` what can still be read of the user's rows in a
  // damaged `oldCopy`, row by row, reading past damaged pages where the rest
  // of a table can still be reached. The installation id is not carried: a
  // copy that may have lost rows is a new installation to the server, which
  // then sends the whole progress again. False (with `error`) only when the
  // new copy cannot be written.
  static bool salvageUserRows(const std::filesystem::path& newCopy,
                              const std::filesystem::path& oldCopy, Salvage& report,
                              std::string& error);

  // Renames `path` (and its journal) to a new backup name beside it and
  // returns that name; nullopt (with `error`) when it cannot be moved.
  static std::optional<std::filesystem::path> moveAside(const std::filesystem::path& path,
                                                        std::string& error);
};

}  // namespace zaviro::db
