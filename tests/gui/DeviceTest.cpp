// Reachability: a server on a loopback address always counts as reachable,
// whatever the system reports about the wider network.
#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/qt/QtDevice.h"

namespace zaviro::testsupport {
namespace {

// One table of addresses goes through the static loopback check, then a device given a loopback
// address has to answer that it is reachable.
struct AddressCase {
  std::string url;
  bool loopback;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in AddressCase's
// namespace; the quotes keep the empty address visible in a failure message.
void PrintTo(const AddressCase& c, std::ostream* os) {
  *os << "\"" << c.url << "\"";
}

class LoopbackAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(LoopbackAddress, IsRecognised) {
  EXPECT_EQ(platform::QtDevice::isLoopbackAddress(GetParam().url), GetParam().loopback)
      << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(Addresses, LoopbackAddress,
                         ::testing::Values(AddressCase{"http://127.0.0.1:8080/", true},
                                           AddressCase{"http://127.3.4.5/user/", true},
                                           AddressCase{"http://localhost:9000/", true},
                                           AddressCase{"http://LOCALHOST/", true},
                                           AddressCase{"http://[::1]:81/", true},
                                           AddressCase{"http://192.0.2.10/", false},
                                           AddressCase{"https://zaviro.example/", false},
                                           AddressCase{"http://localhost.example/", false},
                                           AddressCase{"not a url", false},
                                           AddressCase{"", false}));

TEST(Device, LoopbackServerIsReachableAndTheIdComesFromItsSource) {
  platform::MemoryLog log;
  // The test starts no server on port 4000, so the address alone has to decide; log is declared
  // first and so outlives the device.
  platform::QtDevice device([] { return std::string("http://127.0.0.1:4000/"); },
                            [] { return std::string("device-1"); }, log);
  EXPECT_TRUE(device.internetReachable());
  EXPECT_EQ(device.uniqueId(), "device-1");
}

}  // namespace
}  // namespace zaviro::testsupport
