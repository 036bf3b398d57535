/*
 * Opens screens and checks or trims text the user typed. openScreen chooses between opening at
 * once and spawning AsynchronousLoadScene, which looks at the background load once a frame until
 * it is done. The text functions work on UTF-8 and keep no state, apart from the e-mail pattern
 * compiled on first use.
 */
#include "core/CommonFunctions.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>

namespace zaviro::core {

// The scene name is taken by value because the coroutine outlives the call that started it. The
// context and both elements are not copied and must stay alive until it ends.
Task<> CommonFunctions::AsynchronousLoadScene(Context& ctx, std::string scene,
                                              platform::Element* AsyncLoader,
                                              platform::Element* SceneLoadingBar,
                                              bool RunProgressBar) {
  ctx.platform.webView.clearCache();
  ctx.platform.webView.close();
  platform::setVisible(AsyncLoader, true);
  if (SceneLoadingBar != nullptr) SceneLoadingBar->setValue(0);
  // Gives up one frame so that the loader can be shown before the load starts.
  co_await nextFrame();

  auto load = ctx.platform.screens.loadInBackground(scene);
  while (true) {
    if (load->isDone()) {
      platform::setVisible(AsyncLoader, false);
      co_return;
    }
    if (RunProgressBar && SceneLoadingBar != nullptr) SceneLoadingBar->setValue(load->progress());
    // The host reports exactly 0.9 once the held-back screen is ready.
    if (load->progress() == 0.9) load->allowActivation();
    co_await nextFrame();
  }
}

void CommonFunctions::openScreen(Context& ctx, const std::string& scene, bool runProgressBar) {
  platform::Element* loader = ctx.platform.screens.find("AsyncLoader");
  platform::Element* bar = ctx.platform.screens.find("SceneLoadingBar");
  // Both elements are needed for the gradual way; a screen lacking either opens the next one
  // directly.
  if (loader != nullptr && bar != nullptr) {
    ctx.scope.spawn(AsynchronousLoadScene(ctx, scene, loader, bar, runProgressBar));
  } else {
    ctx.platform.screens.open(scene);
  }
}

bool CommonFunctions::EmailIsValid(std::string_view email) {
  // One compiled pattern for the process; ICU's \w is Unicode-aware.
  static const std::unique_ptr<icu::RegexPattern> pattern = [] {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> p(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8(R"(\w+([-+.']\w+)*@\w+([-.]\w+)*\.\w+([-.]\w+)*)"), 0,
        parseError, status));
    // A pattern that fails to compile is remembered as null, and each later call then answers
    // false.
    return U_SUCCESS(status) ? std::move(p) : nullptr;
  }();
  if (!pattern) return false;
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(email.data(), static_cast<int32_t>(email.size())));
  std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(text, status));
  if (U_FAILURE(status)) return false;
  if (!matcher->find(status)) return false;
  matcher->reset();
  const icu::UnicodeString rest = matcher->replaceAll(icu::UnicodeString(), status);
  return U_SUCCESS(status) && rest.isEmpty();
}

bool CommonFunctions::SpecialCharacterEntered(std::string_view InputString) {
  static constexpr std::string_view forbidden = "~`!@#$%^&*()+|\\{}':;.,<>/?[]\"";
  // Letters, digits, spaces, '-', '_' and '=' are not in the list and pass; empty text gives
  // false.
  return InputString.find_first_of(forbidden) != std::string_view::npos;
}

std::string trim(std::string_view text) {
  // Tells whether a space character starts at byte i and sets width to its length in bytes; width
  // is left alone when there is none.
  auto isSpaceAt = [&](std::size_t i, std::size_t& width) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
      width = 1;
      return true;
    }
    // U+00A0, U+2000..U+200A, U+202F, U+3000 and U+FEFF
    static constexpr std::string_view wide[] = {
        "\xC2\xA0",     "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
        "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
        "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xAF", "\xE3\x80\x80", "\xEF\xBB\xBF"};
    for (auto w : wide) {
      if (text.substr(i, w.size()) == w) {
        width = w.size();
        return true;
      }
    }
    return false;
  };
  std::size_t begin = 0, width = 0;
  while (begin < text.size() && isSpaceAt(begin, width)) begin += width;
  std::size_t end = text.size();
  while (end > begin) {
    bool found = false;
    // Going backwards, the start of the last character is unknown, so 1, 2 and 3 bytes back are
    // tried. The width must equal w: in "x b" the space found two bytes back is only one wide, so
    // it does not end the text and stays. For "a\xC2\xA0" w = 2 fits and end drops from 3 to 1.
    for (std::size_t w = 1; w <= 3 && w <= end - begin; ++w) {
      if (isSpaceAt(end - w, width) && width == w) {
        end -= w;
        found = true;
        break;
      }
    }
    if (!found) break;
  }
  return std::string(text.substr(begin, end - begin));
}

}  // namespace zaviro::core
