#include "api/HttpStatusRule.h"

namespace zaviro::api {

namespace {

bool isTrimmedSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

std::string_view trimAnswerBody(std::string_view body) {
  // A byte-order mark is not part of the JSON text.
  if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  while (!body.empty() && isTrimmedSpace(static_cast<unsigned char>(body.front()))) {
    body.remove_prefix(1);
  }
  while (!body.empty() && isTrimmedSpace(static_cast<unsigned char>(body.back()))) {
    body.remove_suffix(1);
  }
  return body;
}

}  // namespace zaviro::api
