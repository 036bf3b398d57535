/*
 * Checks where a device id comes from: derived from the machine id when that is usable, otherwise
 * made at random and kept in the data folder. Each test builds a new MachineDeviceIdentity for
 * every start it plays, so an id that stays the same was either derived again or read back from
 * disk.
 */
#include "platform/posix/MachineDeviceIdentity.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "platform/Log.h"
#include "platform/posix/PosixFiles.h"
#include "support/TempFolder.h"

namespace zaviro::platform {
namespace {

// The version 4 UUID layout in lower case. regex_match needs the whole string to fit, so a
// trailing newline would fail.
const std::regex kUuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

// The data folder must be declared before the files object, which is built from its path.
struct Identity {
  testsupport::TempFolder data;
  testsupport::TempFolder etc;
  PosixFiles files{data.path(), data.path()};
  MemoryLog log;

  std::string idFor(const std::string& machineIdContent) {
    // The unnamed stream closes at the end of this statement, so the content is on disk before the
    // identity reads it.
    std::ofstream(etc / "machine-id") << machineIdContent;
    return MachineDeviceIdentity(files, log, etc / "machine-id").id();
  }
};

TEST(MachineDeviceIdentity, DerivesAStableApplicationIdFromTheMachineId) {
  Identity a, b;
  const std::string machine = "0123456789abcdef0123456789abcdef\n";
  const std::string id = a.idFor(machine);
  EXPECT_TRUE(std::regex_match(id, kUuid)) << id;
  EXPECT_EQ(b.idFor(machine), id);                    // same machine, another data folder: same id
  EXPECT_EQ(id.find("01234567"), std::string::npos);  // not the machine id itself
  EXPECT_NE(b.idFor("fedcba9876543210fedcba9876543210\n"), id);
  // A derived id can be worked out again at any start, so no copy is kept.
  EXPECT_FALSE(std::filesystem::exists(a.data / "device-id"));
}

TEST(MachineDeviceIdentity, FallsBackToAKeptRandomIdWithoutAUsableMachineId) {
  for (const std::string bad : {"", "not hex at all", "00000000000000000000000000000000", "abc"}) {
    Identity i;
    const std::string first = i.idFor(bad);
    EXPECT_TRUE(std::regex_match(first, kUuid)) << first;
    // Made once and kept: a second start reads it back.
    EXPECT_EQ(MachineDeviceIdentity(i.files, i.log, i.etc / "machine-id").id(), first);
    // The kept id also holds when the machine id file is gone altogether.
    EXPECT_EQ(MachineDeviceIdentity(i.files, i.log, i.etc / "absent").id(), first);
  }
}

TEST(MachineDeviceIdentity, ReplacesADamagedKeptId) {
  Identity i;
  std::ofstream(i.data / "device-id") << "garbage";
  const std::string id = MachineDeviceIdentity(i.files, i.log, i.etc / "absent").id();
  EXPECT_TRUE(std::regex_match(id, kUuid));
  EXPECT_TRUE(i.log.contains("device id is unreadable"));
}

}  // namespace
}  // namespace zaviro::platform
