#pragma once

// One rule for HTTP error statuses, the same for the polled, the awaited and
// the form request patterns. An answer that has ended is one of three things:
//
//  - Record: the body (white space and a byte-order mark trimmed) reads as
//    the expected record. It is judged by its Status and Reason whatever the
//    HTTP status was: a 500 carrying {"Status":0,"Reason":5} means
//    SQLException, as it would with a 200.
//  - TransportError: the body does not read as the record and the request
//    failed: no connection, a transfer cut off, or an error status (4xx, 5xx)
//    with an error page or nothing.
//  - Unreadable: the body does not read as the record although the request
//    succeeded (empty, not JSON, not the record).
//
// What each pattern shows for the two failures:
//  - polled: NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE under
//    Alert_Dialog_Heading for both (it never tells them apart);
//  - form: a TransportError is logged ("There was an error sending request: ")
//    and shows that message under Error_Dialog_Heading; Unreadable shows it
//    under Alert_Dialog_Heading;
//  - awaited: no record for both, nothing shown: the screen decides.
//
// A 401 (the session is not accepted) is the request layer's own answer and is
// dealt with before this rule sees it.

#include <optional>
#include <string_view>

#include "wire/JsonMapper.h"

namespace zaviro::api {

enum class AnswerOutcome { Record, TransportError, Unreadable };

template <typename T>
struct JudgedAnswer {
  AnswerOutcome outcome = AnswerOutcome::Unreadable;
  std::optional<T> record;  // set when outcome is Record
};

// The body without surrounding white space and byte-order mark.
std::string_view trimAnswerBody(std::string_view body);

// `requestError` is the request's error text: empty when it succeeded, a
// transport error, or "HTTP <status>" for an error status.
template <typename T>
JudgedAnswer<T> judgeAnswer(std::string_view body, std::string_view requestError) {
  JudgedAnswer<T> judged;
  const std::string_view trimmed = trimAnswerBody(body);
  if (!trimmed.empty()) judged.record = wire::fromJson<T>(trimmed);
  if (judged.record) {
    judged.outcome = AnswerOutcome::Record;
  } else {
    judged.outcome =
        requestError.empty() ? AnswerOutcome::Unreadable : AnswerOutcome::TransportError;
  }
  return judged;
}

}  // namespace zaviro::api
