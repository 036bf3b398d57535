/*
 * Reads WebVTT text into timed cues and finds the one due at a given second. parse() cuts the text
 * into lines, looks for "-->" and hands both sides to timestamp(); the cues keep their own copies
 * of the text and stay in file order, which textAt() searches from the front.
 */
#include "recommendations/WebVttCaptions.h"

#include <optional>

namespace zaviro::recommendations {

namespace {

// The lines are views into `text` and must not outlive it. Even empty text gives one empty line.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// "hh:mm:ss.ttt" or "mm:ss.ttt".
std::optional<double> timestamp(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  // Parts fill from the left, so their meaning depends on the count: "01:02:03.500" gives 3723.5
  // seconds and "02:03.500" gives 123.5.
  double parts[3] = {0, 0, 0};
  int count = 0;
  std::size_t i = 0;
  while (i < t.size() && count < 3) {
    double value = 0;
    std::size_t digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
      value = value * 10 + (t[i] - '0');
      ++i;
      ++digits;
    }
    if (digits == 0) return std::nullopt;
    parts[count++] = value;
    if (i < t.size() && t[i] == ':') {
      ++i;
      continue;
    }
    break;
  }
  if (count < 2 || i >= t.size() || t[i] != '.') return std::nullopt;
  ++i;
  double fraction = 0, scale = 0.1;
  std::size_t digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
    fraction += (t[i] - '0') * scale;
    scale /= 10;
    ++i;
    ++digits;
  }
  if (digits != 3) return std::nullopt;
  // Cue settings may follow the end time.
  if (i < t.size() && t[i] != ' ') return std::nullopt;
  double minutesAndSeconds[2] = {parts[count - 2], parts[count - 1]};
  // Minutes are limited only when hours are given: "75:10.000" is accepted as 4510 seconds.
  if (minutesAndSeconds[0] >= 60 && count == 3) return std::nullopt;
  if (minutesAndSeconds[1] >= 60) return std::nullopt;
  double hours = count == 3 ? parts[0] : 0;
  return hours * 3600 + minutesAndSeconds[0] * 60 + minutesAndSeconds[1] + fraction;
}

}  // namespace

WebVttCaptions WebVttCaptions::parse(std::string_view text) {
  WebVttCaptions captions;
  // A byte order mark would otherwise hide the "WEBVTT" signature.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.remove_prefix(3);
  auto lines = splitLines(text);
  if (lines.empty() || lines[0].rfind("WEBVTT", 0) != 0) return captions;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::size_t arrow = lines[i].find("-->");
    if (arrow == std::string_view::npos) continue;
    auto start = timestamp(lines[i].substr(0, arrow));
    std::string_view rest = lines[i].substr(arrow + 3);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    auto end = timestamp(rest.substr(0, rest.find(' ')));
    Cue cue;
    // The text is consumed before the times are judged, so the lines of a rejected cue are skipped
    // with it.
    for (++i; i < lines.size() && !lines[i].empty(); ++i) {
      if (!cue.text.empty()) cue.text += "\n";
      cue.text += lines[i];
    }
    if (!start || !end || *end <= *start || cue.text.empty()) continue;
    cue.start = *start;
    cue.end = *end;
    captions.cues_.push_back(std::move(cue));
  }
  return captions;
}

std::string WebVttCaptions::textAt(double seconds) const {
  for (const auto& cue : cues_) {
    // The end is exclusive: where one cue ends at 2.0 and the next starts there, second 2.0 shows
    // the next. Of overlapping cues the earlier in the file wins.
    if (seconds >= cue.start && seconds < cue.end) return cue.text;
  }
  return {};
}

}  // namespace zaviro::recommendations
