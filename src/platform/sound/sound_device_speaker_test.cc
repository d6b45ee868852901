#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "platform/pc/speaker.h"
#include "platform/sound/sound_device.h"

namespace platform {
namespace {

// The kernel sounds 1193182 / v for value v: the value for a divisor is the
// one whose quotient is the divisor, else the nearest one, over every
// divisor the values 21..32766 can give.
TEST(SpeakerToneValueTest, TheQuotientIsTheDivisorOrTheNearest) {
  EXPECT_EQ(SpeakerToneValue(0), 0);
  int exact = 0;
  for (uint32_t d = 1193182 / 32766; d <= 1193182 / 21; ++d) {
    const int32_t v = SpeakerToneValue(d);
    ASSERT_GE(v, 21) << d;
    ASSERT_LE(v, 32766) << d;
    const auto miss = [d](int64_t value) { return std::llabs(1193182 / value - int64_t{d}); };
    if (miss(v) == 0) ++exact;
    const int64_t below = v > 21 ? miss(v - 1) : INT64_MAX;
    const int64_t above = v < 32766 ? miss(v + 1) : INT64_MAX;
    EXPECT_LE(miss(v), below) << "divisor " << d;
    EXPECT_LE(miss(v), above) << "divisor " << d;
  }
  EXPECT_GT(exact, 1000);
  // The player's tones: A of octave 4 and the top note are exact.
  EXPECT_EQ(1193182 / SpeakerToneValue(DivisorForHz(878)), DivisorForHz(878));
  EXPECT_EQ(1193182 / SpeakerToneValue(DivisorForHz(3942)), DivisorForHz(3942));
  // Beyond what the kernel sounds: its nearest ends.
  EXPECT_EQ(SpeakerToneValue(1), 32766);
  EXPECT_EQ(SpeakerToneValue(65535), 21);
}

}  // namespace
}  // namespace platform
