// Writes the packaged help sound: a short two-note chime (16-bit mono WAV),
// synthesised here so that no recording is needed.

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <vector>

namespace {

// WAV numbers are little-endian, so the low byte goes first: 0x1234 is written as 34 12. put32()
// orders its halves likewise.
void put16(std::ofstream& out, std::uint16_t v) {
  out.put(char(v & 0xFF)).put(char(v >> 8));
}
void put32(std::ofstream& out, std::uint32_t v) {
  put16(out, std::uint16_t(v & 0xFFFF));
  put16(out, std::uint16_t(v >> 16));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_help_sound OUTPUT.wav\n";
    return 2;
  }
  constexpr int rate = 22050;
  constexpr double pi = 3.14159265358979323846;
  struct Note {
    double frequency, start, length;
  };
  const Note notes[] = {{659.25, 0.0, 0.45}, {987.77, 0.18, 0.6}};  // E5, then B5
  // 22050 * 0.8 = 17640 samples. The second note ends at 0.18 + 0.6 = 0.78 seconds, so both fit.
  const int total = static_cast<int>(rate * 0.8);
  std::vector<double> mix(total, 0.0);
  for (const auto& n : notes) {
    const int begin = static_cast<int>(n.start * rate);
    const int length = static_cast<int>(n.length * rate);
    for (int i = 0; i < length && begin + i < total; ++i) {
      const double t = static_cast<double>(i) / rate;
      // The rise over the first 10 ms starts from silence and avoids a click; the exponential then
      // fades the note.
      const double envelope = std::min(1.0, t / 0.01) * std::exp(-t * 6.0);
      const double tone =
          std::sin(2 * pi * n.frequency * t) + 0.3 * std::sin(4 * pi * n.frequency * t);
      mix[begin + i] += 0.35 * envelope * tone;
    }
  }
  std::ofstream out(argv[1], std::ios::binary);
  if (!out) {
    std::cerr << "make_help_sound: cannot write " << argv[1] << "\n";
    return 1;
  }
  const std::uint32_t dataBytes = total * 2;
  out.write("RIFF", 4);
  // Counts everything after the first 8 bytes: the rest of the 44-byte header, 36, plus the
  // samples.
  put32(out, 36 + dataBytes);
  out.write("WAVEfmt ", 8);
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, 1);  // mono
  put32(out, rate);
  // Bytes per second: one channel of two-byte samples.
  put32(out, rate * 2);
  put16(out, 2);
  put16(out, 16);
  out.write("data", 4);
  put32(out, dataBytes);
  for (double s : mix) {
    // Overlapping notes add up, so the sum is limited before the cast; the largest value, 32000,
    // fits in 16 bits.
    const double clipped = std::max(-1.0, std::min(1.0, s));
    put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(clipped * 32000)));
  }
  return out ? 0 : 1;
}
