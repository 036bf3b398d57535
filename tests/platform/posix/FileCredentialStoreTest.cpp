/*
 * Runs FileCredentialStore on a real temporary folder and checks both what get() returns and what
 * is left on disk: content, mode bits and names. Where a value must have reached the file, a
 * second store is built on the same folder, since the first could answer from memory. The other
 * tests put something unsuitable in the file's place first, then check that the store reads it as
 * empty, warns, and can still save. All stores in a test write to one log, so an exact entry count
 * also shows that a later store had nothing to report.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/posix/FileCredentialStore.h"
#include "support/TestPlatform.h"

namespace zaviro::platform {
namespace {

namespace fs = std::filesystem;

// Gives 0 when the file cannot be read, which never equals an expected mode. The mask keeps the
// setuid, setgid and sticky bits, so a match with 0600 rules those out too. stat() follows links,
// so for a link this is the target's mode.
unsigned modeOf(const fs::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

class FileCredentialStoreTest : public ::testing::Test {
 protected:
  fs::path file() const { return folder.path() / FileCredentialStore::FileName; }
  void writeRaw(const std::string& text) { std::ofstream(file(), std::ios::trunc) << text; }

  testsupport::TempFolder folder;
  MemoryLog log;
};

TEST_F(FileCredentialStoreTest, EntriesSurviveARestart) {
  {
    FileCredentialStore store(folder.path(), log);
    // The quote, the backslash and the non-ASCII letter must all survive being written as JSON and
    // parsed again.
    EXPECT_TRUE(store.set("login/1", "pa\"ss\\wörd"));
    EXPECT_TRUE(store.set("login/2", "second"));
    EXPECT_TRUE(store.remove("login/2"));
    EXPECT_TRUE(store.remove("login/never"));
  }
  FileCredentialStore again(folder.path(), log);
  EXPECT_EQ(again.get("login/1"), "pa\"ss\\wörd");
  EXPECT_FALSE(again.get("login/2").has_value());
  // The first store started with no file at all, so a missing file is a normal start and not worth
  // a warning.
  EXPECT_TRUE(log.entries().empty());
}

TEST_F(FileCredentialStoreTest, TheFileIsTheUsersOnlyEvenUnderAPermissiveUmask) {
  // With a umask of 0 nothing is masked off, so the 0600 below can only come from the store
  // itself. The umask belongs to the whole process and is put back afterwards; the check in
  // between is an EXPECT, which does not leave the test early.
  mode_t previous = ::umask(0);
  {
    FileCredentialStore store(folder.path(), log);
    EXPECT_TRUE(store.set("login/1", "secret"));
  }
  ::umask(previous);
  EXPECT_EQ(modeOf(file()), 0600u);
  std::vector<std::string> names;
  // A temporary file left behind by the write would show up in this listing.
  for (const auto& e : fs::directory_iterator(folder.path())) names.push_back(e.path().filename());
  EXPECT_EQ(names, (std::vector<std::string>{FileCredentialStore::FileName}));
}

TEST_F(FileCredentialStoreTest, AWidenedFileIsNarrowedWhenRead) {
  writeRaw(R"({"login/1":"x"})");
  ::chmod(file().c_str(), 0644);
  // Nothing is set here, so the mode has to be narrowed while the file is loaded.
  FileCredentialStore store(folder.path(), log);
  EXPECT_EQ(store.get("login/1"), "x");
  EXPECT_EQ(modeOf(file()), 0600u);
}

class DamagedCredentialFile : public FileCredentialStoreTest,
                              public ::testing::WithParamInterface<const char*> {};

TEST_P(DamagedCredentialFile, IsLoggedReadAsEmptyAndReplacedOnTheNextChange) {
  writeRaw(GetParam());
  FileCredentialStore store(folder.path(), log);
  EXPECT_FALSE(store.get("login/1").has_value());
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_TRUE(log.entries()[0].warning);
  EXPECT_TRUE(store.set("login/2", "fresh"));
  FileCredentialStore again(folder.path(), log);
  EXPECT_EQ(again.get("login/2"), "fresh");
  // The second store logs here as well. The count is still one, so the replaced file was read
  // without complaint.
  EXPECT_EQ(log.entries().size(), 1u);
}

// Covers an empty file, plain text, an object cut short, valid JSON that is not an object, a value
// that is not a string, and bytes that are not text. An empty file counts as damaged, unlike a
// missing one.
INSTANTIATE_TEST_SUITE_P(Contents, DamagedCredentialFile,
                         ::testing::Values("", "not json", R"({"login/1":"x")", R"(["login/1"])",
                                           R"({"login/1":5})", "\x01\x02\xff"));

std::string contentOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(FileCredentialStoreTest, ALinkInThePlaceOfTheFileIsNeitherFollowedNorChanged) {
  testsupport::TempFolder elsewhere;
  const fs::path target = elsewhere.path() / "someone-elses.json";
  // The target holds a valid entry for the key asked for below, so following the link would return
  // "planted". Its 0644 mode would likewise drop to 0600 if the narrowing went through the link.
  std::ofstream(target) << R"({"login/1":"planted"})";
  ::chmod(target.c_str(), 0644);
  fs::create_symlink(target, file());

  FileCredentialStore store(folder.path(), log);
  EXPECT_FALSE(store.get("login/1").has_value());
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_TRUE(log.entries()[0].warning);
  EXPECT_NE(log.entries()[0].text.find("symbolic link"), std::string::npos)
      << log.entries()[0].text;
  EXPECT_EQ(modeOf(target), 0644u);

  // The next change writes a file of the store's own in the link's place.
  EXPECT_TRUE(store.set("login/2", "mine"));
  // Checked before the mode, because stat() on a remaining link would describe the target.
  EXPECT_FALSE(fs::is_symlink(file()));
  EXPECT_EQ(modeOf(file()), 0600u);
  EXPECT_EQ(contentOf(target), R"({"login/1":"planted"})");
  EXPECT_EQ(modeOf(target), 0644u);
  EXPECT_EQ(FileCredentialStore(folder.path(), log).get("login/2"), "mine");
}

TEST_F(FileCredentialStoreTest, APipeInThePlaceOfTheFileDoesNotHoldTheStart) {
  // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a plain
  // open would hang the test.
  ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
  FileCredentialStore store(folder.path(), log);
  EXPECT_FALSE(store.get("login/1").has_value());
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_TRUE(log.entries()[0].warning);
  EXPECT_TRUE(store.set("login/1", "fresh"));
  EXPECT_EQ(FileCredentialStore(folder.path(), log).get("login/1"), "fresh");
}

TEST_F(FileCredentialStoreTest, AWriteThatCannotHappenChangesNothing) {
  // Nothing can be created below a regular file, whatever rights the test runs with, so the write
  // is certain to fail.
  std::ofstream(folder.path() / "blocker") << "a file where the folder should be";
  FileCredentialStore store(folder.path() / "blocker", log);
  EXPECT_FALSE(store.set("login/1", "secret"));
  // A failed set() must not leave the value in memory either, or the entry would seem saved until
  // the next start.
  EXPECT_FALSE(store.get("login/1").has_value());
  ASSERT_FALSE(log.entries().empty());
  for (const auto& e : log.entries()) EXPECT_EQ(e.text.find("secret"), std::string::npos);
}

}  // namespace
}  // namespace zaviro::platform
