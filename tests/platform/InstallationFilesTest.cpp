// What an installed program keeps on the user's disk: its log, rotated; its
// settings file, changed by --server without losing the user's other keys;
// and where it finds what it ships.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "core/Settings.h"
#include "platform/posix/ProgramFolders.h"
#include "platform/posix/RotatingFileLog.h"
#include "support/TempFolder.h"

namespace zaviro {
namespace {

// A file that is missing or empty gives an empty string, not an error.
std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(RotatingFileLog, NeverGrowsPastItsLimitAndKeepsTheNewestFiles) {
  testsupport::TempFolder folder;
  const auto file = folder.path() / "state" / "zaviro.log";
  {
    // The limit is 1000 bytes, with two older files kept beside the current one. The hundred lines
    // carry about 4,700 characters, more than three files can hold, so the oldest must be dropped.
    // The log also has to create the "state" folder, and the inner scope closes it before the
    // files are read.
    platform::RotatingFileLog log(file, 1000, 2);
    ASSERT_TRUE(log.isOpen());
    for (int i = 0; i < 100; ++i) log.line("line " + std::to_string(i) + std::string(40, '.'));
    // The line break inside the message must come out as a space, or the second half would stand
    // in the log as an entry of its own.
    log.warning("last\nforged line");
  }
  for (const auto& f : {file, std::filesystem::path(file.string() + ".1"),
                        std::filesystem::path(file.string() + ".2")}) {
    ASSERT_TRUE(std::filesystem::exists(f)) << f;
    EXPECT_LE(std::filesystem::file_size(f), 1000u) << f;
    struct stat st {};
    ::stat(f.c_str(), &st);
    // The mask strips the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others, on rotated files too.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
  }
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".3"));
  const std::string newest = readAll(file);
  EXPECT_NE(newest.find("warning: last forged line\n"), std::string::npos) << newest;
  EXPECT_NE(readAll(file.string() + ".2").find("line "), std::string::npos);
  EXPECT_EQ(readAll(file.string() + ".2").find("line 0."), std::string::npos)
      << "the oldest lines are gone";
}

TEST(UserSettings, StoreKeepsTheOtherKeysAndLeavesABrokenFileAlone) {
  testsupport::TempFolder folder;
  const auto file = folder.path() / "config" / "settings.json";
  std::string error;
  // Neither the folder nor the file exists yet, so this first store has to create both.
  ASSERT_TRUE(core::Settings::store(file, {{"WebApiServerURL", "https://a.example/"}}, error))
      << error;
  // The temporary stream closes at the end of the statement, so the text is on disk before store()
  // reads it.
  std::ofstream(file) << R"({"ScreenshotFolder":"/tmp/shots","WebApiServerURL":"old"})";
  ASSERT_TRUE(core::Settings::store(file, {{"WebApiServerURL", "https://b.example/"}}, error));
  EXPECT_EQ(core::Settings::extra(file, "WebApiServerURL"), "https://b.example/");
  EXPECT_EQ(core::Settings::extra(file, "ScreenshotFolder"), "/tmp/shots");

  std::ofstream(file) << "{ not json";
  EXPECT_FALSE(core::Settings::store(file, {{"WebApiServerURL", "https://c.example/"}}, error));
  // A refused store must leave the file's text exactly as it was, so that the user can still
  // repair it.
  EXPECT_EQ(readAll(file), "{ not json");
  EXPECT_NE(error.find("not a JSON object"), std::string::npos);
}

TEST(ProgramFolders, AnInstalledProgramUsesTheFilesBesideIt) {
  testsupport::TempFolder prefix;
  const auto share = prefix.path() / "share" / "zaviro";
  std::filesystem::create_directories(share / "assets");
  std::filesystem::create_directories(share / "ui");
  std::filesystem::create_directories(prefix.path() / "bin");
  // This path is only handed to locate(); no such file is created, so the lookup works from the
  // location alone.
  const auto exe = prefix.path() / "bin" / "zaviro";
  auto build = platform::ProgramFolders::locate("/build/assets", "/source/ui", exe);
  EXPECT_FALSE(build.installed) << "no settings file: not an installation";
  EXPECT_EQ(build.assets, "/build/assets");
  // The one change between the two calls: both folders already existed, so the settings file is
  // what decides that this is an installation.
  std::ofstream(share / "assets" / "settings.json") << "{}";
  auto installed = platform::ProgramFolders::locate("/build/assets", "/source/ui", exe);
  EXPECT_TRUE(installed.installed);
  EXPECT_EQ(installed.assets, share / "assets");
  EXPECT_EQ(installed.ui, share / "ui");
}

}  // namespace
}  // namespace zaviro
