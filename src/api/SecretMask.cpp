/*
 * Copies text in one forward pass and puts kMask where a password value stood. The URL pass cuts
 * the query at each '&'; the JSON pass only recognises strings and the colons after them, so it
 * needs no valid document. request runs both on a copy of the spec, so the caller's spec keeps its
 * real values.
 */
#include "api/SecretMask.h"

#include <array>

namespace zaviro::api {

namespace {

constexpr std::array<std::string_view, 4> kPasswordKeys = {"Password", "NewPassword", "OldPassword",
                                                           "PasswordToUseForSocialLogin"};

bool isPasswordKey(std::string_view key) {
  for (auto candidate : kPasswordKeys) {
    if (key == candidate) return true;
  }
  return false;
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The end (one past the closing quote) of the JSON string starting at
// `open`, or npos when it is not closed.
std::size_t stringEnd(std::string_view text, std::size_t open) {
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    // The character after a backslash is skipped unseen, so the inner quote of "a\"b" does not end
    // the string.
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

std::size_t skipSpace(std::string_view text, std::size_t i) {
  while (i < text.size() && isSpace(text[i])) ++i;
  return i;
}

}  // namespace

std::string SecretMask::url(std::string_view url) {
  const auto query = url.find('?');
  if (query == std::string_view::npos) return std::string(url);
  const auto fragment = url.find('#', query);
  const std::size_t queryEnd = fragment == std::string_view::npos ? url.size() : fragment;

  std::string out(url.substr(0, query + 1));
  std::size_t start = query + 1;
  // The bound is inclusive so that an empty last parameter, as after a trailing '&', still takes a
  // turn; the break at queryEnd ends the loop. For "/x?u=a&p=b#f" queryEnd is 10: "u=a" is copied,
  // "p=b" becomes "p=***", and "#f" is appended afterwards.
  while (start <= queryEnd) {
    std::size_t end = url.find('&', start);
    if (end == std::string_view::npos || end > queryEnd) end = queryEnd;
    const std::string_view param = url.substr(start, end - start);
    const auto equals = param.find('=');
    if (equals != std::string_view::npos && param.substr(0, equals) == "p") {
      out.append("p=").append(kMask);
    } else {
      out.append(param);
    }
    if (end == queryEnd) break;
    out.push_back('&');
    start = end + 1;
  }
  out.append(url.substr(queryEnd));
  return out;
}

std::string SecretMask::json(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  std::size_t i = 0;
  while (i < body.size()) {
    if (body[i] != '"') {
      out.push_back(body[i++]);
      continue;
    }
    const std::size_t end = stringEnd(body, i);
    if (end == std::string_view::npos) {  // unterminated: copy the rest
      out.append(body.substr(i));
      break;
    }
    const std::string_view token = body.substr(i, end - i);
    out.append(token);
    i = end;
    // A key is a string followed by ':'; keys with escapes are never ours.
    const std::size_t colon = skipSpace(body, i);
    if (colon >= body.size() || body[colon] != ':' ||
        !isPasswordKey(token.substr(1, token.size() - 2))) {
      continue;
    }
    const std::size_t value = skipSpace(body, colon + 1);
    // A number, object or array is not masked here: i still stands just after the key, so the main
    // loop copies the value and checks any keys inside it.
    if (value >= body.size() || body[value] != '"') continue;
    const std::size_t valueEnd = stringEnd(body, value);
    // A value cut off before its closing quote is masked too, and the output ends there:
    // {"Password":"ab becomes {"Password":"***".
    if (valueEnd == std::string_view::npos) {
      out.append(body.substr(i, value - i)).append("\"").append(kMask).append("\"");
      return out;
    }
    out.append(body.substr(i, value - i)).append("\"").append(kMask).append("\"");
    i = valueEnd;
  }
  return out;
}

platform::HttpRequestSpec SecretMask::request(const platform::HttpRequestSpec& spec) {
  platform::HttpRequestSpec masked = spec;
  masked.url = url(spec.url);
  masked.body = json(spec.body);
  return masked;
}

}  // namespace zaviro::api
