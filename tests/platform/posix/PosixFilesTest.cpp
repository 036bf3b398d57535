/*
 * Exercises PosixFiles on a real temporary folder: whole-file writes, copies, times, removal and
 * packaged resources. Failures come back as a false or empty result, with a text in the error
 * argument for writes and copies. The tests therefore check the result, the message and what is
 * left on disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/posix/PosixFiles.h"
#include "support/TestPlatform.h"

namespace zaviro::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class PosixFilesTest : public ::testing::Test {
 protected:
  fs::path data() const { return folder.path() / "data"; }
  // Directory order is unspecified, so the names are sorted to allow comparison with a fixed list.
  std::vector<std::string> namesIn(const fs::path& dir) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  testsupport::TempFolder folder;
  // Built after the temporary folder, whose path it needs. The data folder is not made by the
  // fixture, so its existence is the work of this constructor.
  PosixFiles files{folder.path() / "data", folder.path() / "assets"};
};

TEST_F(PosixFilesTest, TheDataFolderIsCreated) {
  EXPECT_TRUE(fs::is_directory(data()));
}

TEST_F(PosixFilesTest, WritesReplaceTheWholeFileAndLeaveNoTemporaryBehind) {
  std::string error;
  ASSERT_TRUE(files.writeFile(data() / "a.txt", "first version, longer", error)) << error;
  // The second text is shorter on purpose: writing over the old bytes without cutting the file
  // would leave "secondversion, longer".
  ASSERT_TRUE(files.writeFile(data() / "a.txt", "second", error)) << error;
  EXPECT_EQ(files.readFile(data() / "a.txt"), "second");
  EXPECT_EQ(namesIn(data()), (std::vector<std::string>{"a.txt"}));
  struct stat info {};
  ASSERT_EQ(::stat((data() / "a.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(PosixFilesTest, AFailedWriteOrCopyReportsAndLeavesTheTargetAlone) {
  std::string error;
  EXPECT_FALSE(files.writeFile(data() / "missing-folder" / "a.txt", "x", error));
  EXPECT_FALSE(error.empty());
  ASSERT_TRUE(files.writeFile(data() / "kept.txt", "kept", error));
  // Cleared so that the message checked below can only come from the copy.
  error.clear();
  EXPECT_FALSE(files.copy(data() / "no-such-file", data() / "kept.txt", error));
  EXPECT_NE(error.find("no-such-file"), std::string::npos);
  EXPECT_EQ(files.readFile(data() / "kept.txt"), "kept");
}

TEST_F(PosixFilesTest, CopyDuplicatesTheContent) {
  std::string bytes(200'000, '\0');
  // 31 is odd, so the pattern runs through all 256 byte values before it repeats, zero bytes and
  // line ends included. A copy that treated the content as text or stopped at a zero would differ.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);
  std::string error;
  ASSERT_TRUE(files.writeFile(data() / "from.bin", bytes, error));
  ASSERT_TRUE(files.copy(data() / "from.bin", data() / "to.bin", error)) << error;
  EXPECT_EQ(files.readFile(data() / "to.bin"), bytes);
}

TEST_F(PosixFilesTest, LastWriteTimeIsTheFilesTimeInUtcAndNothingForOtherThings) {
  std::string error;
  ASSERT_TRUE(files.writeFile(data() / "t.txt", "t", error));
  // sys_days counts in UTC, so this is 13:05 UTC on 17 May 2030, and a result in local time would
  // be off by the zone's offset.
  const std::chrono::system_clock::time_point chosen =
      std::chrono::sys_days{std::chrono::year{2030} / 5 / 17} + 13h + 5min;
  fs::last_write_time(data() / "t.txt", std::chrono::file_clock::from_sys(chosen));
  auto read = files.lastWriteTimeUtc(data() / "t.txt");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(std::chrono::floor<std::chrono::seconds>(*read), chosen);
  EXPECT_FALSE(files.lastWriteTimeUtc(data() / "missing").has_value());
  // A folder has a write time too, but only files are answered for.
  EXPECT_FALSE(files.lastWriteTimeUtc(data()).has_value());
}

TEST_F(PosixFilesTest, RemoveIsTrueOnceNothingIsLeft) {
  std::string error;
  ASSERT_TRUE(files.writeFile(data() / "r.txt", "r", error));
  EXPECT_TRUE(files.remove(data() / "r.txt"));
  EXPECT_FALSE(files.exists(data() / "r.txt"));
  // The second removal finds nothing and still succeeds: the result tells whether the path is
  // clear, not whether something was deleted.
  EXPECT_TRUE(files.remove(data() / "r.txt"));
  EXPECT_FALSE(files.readFile(data() / "r.txt").has_value());
}

TEST_F(PosixFilesTest, PackagedResourcesAreFoundByName) {
  fs::create_directories(folder.path() / "assets");
  std::ofstream(folder.path() / "assets" / "help.txt") << "مساعدة";
  EXPECT_EQ(files.readTextResource("help"), "مساعدة");
  // No such sound file was created, so the path is built from the name without requiring the file
  // to exist.
  EXPECT_EQ(files.audioResource("01"), folder.path() / "assets" / "01.wav");
}

}  // namespace
}  // namespace zaviro::platform
