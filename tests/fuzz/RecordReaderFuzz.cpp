// Feeds arbitrary bytes to the record reader as every kind of server answer.
// Whatever it accepts must survive a write and a second read unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "wire/AccountRecords.h"
#include "wire/GameRecords.h"
#include "wire/JsonMapper.h"

namespace {

// Input that the reader turns down ends the check quietly, since arbitrary bytes need not form a
// record. The written text is the reference, not the input, which may differ in spacing or order.
template <typename T>
void check(std::string_view text, const zaviro::wire::ReadOptions& options) {
  auto record = zaviro::wire::fromJson<T>(text, options);
  if (!record) return;
  const std::string written = zaviro::wire::toJson(*record);
  // Read back without the caller's options, so the written form must be readable on its own even
  // when the first read allowed numeric strings.
  auto again = zaviro::wire::fromJson<T>(written);
  // The abort is what makes the fuzzer record the input as a crash.
  if (!again || zaviro::wire::toJson(*again) != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The bytes have no terminating zero, so the length travels with the pointer.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool numericStrings : {false, true}) {
    const zaviro::wire::ReadOptions options{numericStrings};
    check<zaviro::wire::AuthenticationResponse>(text, options);
    check<zaviro::wire::RegistrationResponse>(text, options);
    check<zaviro::wire::SyncDataResponse>(text, options);
    check<zaviro::wire::UnlockLevelResponse>(text, options);
    check<zaviro::wire::ExamAssessmentItemResponse>(text, options);
    check<zaviro::wire::ExamResultResponse>(text, options);
    check<zaviro::wire::AllExamAttemptsResponse>(text, options);
    check<zaviro::wire::RecommendationResponse>(text, options);
    check<zaviro::wire::LocalizationData>(text, options);
  }
  return 0;
}
