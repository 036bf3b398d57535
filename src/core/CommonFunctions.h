#pragma once

#include <string>
#include <string_view>

#include "core/Context.h"
#include "core/Task.h"
#include "platform/Element.h"

namespace zaviro::core {

// Services every screen uses: the screen loader with its progress bar, and
// the validation of e-mail addresses and free text.
class CommonFunctions {
 public:
  // Replaces the current screen by `scene`, loading it in the background while
  // `AsyncLoader` covers the screen and, when `RunProgressBar`, the slider of
  // `SceneLoadingBar` follows the load.
  static Task<> AsynchronousLoadScene(Context& ctx, std::string scene,
                                      platform::Element* AsyncLoader,
                                      platform::Element* SceneLoadingBar, bool RunProgressBar);

  // Opens `scene` with the loader when the screen has both "AsyncLoader" and
  // "SceneLoadingBar", directly otherwise.
  static void openScreen(Context& ctx, const std::string& scene, bool runProgressBar = true);

  // The address is one or more back-to-back matches of the e-mail pattern,
  // where a word character is a letter of any script, a digit or "_".
  static bool EmailIsValid(std::string_view email);
  // True when the text holds a character names and codes may not contain.
  static bool SpecialCharacterEntered(std::string_view InputString);
  static bool IsGoogleLogged(const GlobalData& global) {
    return global.googlesigninuser.has_value();
  }
};

// Leading and trailing white space removed (ASCII and the Unicode spaces an
// input method may type).
std::string trim(std::string_view text);

}  // namespace zaviro::core
