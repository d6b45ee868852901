// Writes the synthesiser's step table (platform/sound/step_table.h) as the
// initialiser of its rows, every value as an exact hexadecimal float:
// make_step_table OUT.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "platform/sound/step_table.h"

int main(int argc, char** argv) {
  using platform::step_table::kCutoff;
  using platform::step_table::kEdgeSamples;
  using platform::step_table::kOversample;
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_step_table OUT\n");
    return 2;
  }
  constexpr int kLen = kEdgeSamples * kOversample + 1;
  // A Blackman-windowed sinc centred on kEdgeDelay, integrated and scaled to
  // end at exactly 1. The window takes the sinc to 0 at both ends, so the
  // step leaves 0 and reaches 1 without a kink.
  std::vector<double> step(kLen);
  double run = 0;
  for (int i = 0; i < kLen; ++i) {
    const double x = (i - (kLen - 1) / 2.0) / kOversample;
    const double y = 2 * kCutoff * x;
    const double sinc = y == 0 ? 1.0 : std::sin(std::numbers::pi * y) / (std::numbers::pi * y);
    const double t = 2 * std::numbers::pi * i / (kLen - 1);
    const double window = 0.42 - 0.5 * std::cos(t) + 0.08 * std::cos(2 * t);
    // The running sum up to the middle of point i, so the step is centred.
    const double v = sinc * window;
    step[i] = run + v / 2;
    run += v;
  }
  for (int i = 0; i < kLen; ++i) step[i] /= step[kLen - 1];

  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out, "// Made by make_step_table: the rows of platform::step_table::StepTable.\n");
  for (int j = 0; j <= kOversample; ++j) {
    std::fprintf(out, "{");
    for (int k = 0; k < kEdgeSamples; ++k) {
      std::fprintf(out, "%s%af", k == 0 ? "" : ", ",
                   static_cast<double>(static_cast<float>(step[k * kOversample + j])));
    }
    std::fprintf(out, "},\n");
  }
  if (std::fclose(out) != 0) {
    std::perror(argv[1]);
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
