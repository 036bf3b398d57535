#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zaviro::recommendations {

// The cues of a WebVTT file: what to show under the video at a moment.
// Anything that is not a well-formed cue is skipped; a file that does not
// start with "WEBVTT" has no cues.
class WebVttCaptions {
 public:
  struct Cue {
    double start = 0, end = 0;  // seconds
    std::string text;           // lines joined by "\n"
  };

  static WebVttCaptions parse(std::string_view text);
  // The text of the cue that covers `seconds`, "" between cues.
  std::string textAt(double seconds) const;
  const std::vector<Cue>& cues() const { return cues_; }

 private:
  std::vector<Cue> cues_;
};

}  // namespace zaviro::recommendations
