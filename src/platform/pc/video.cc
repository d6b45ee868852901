#include "platform/pc/video.h"

#include <atomic>

namespace platform {
namespace {
// One page for both segments: a DOS program addresses the page through B800h
// on a colour adapter and B000h on a monochrome one, never both.
uint8_t page[kVideoPageBytes];
std::atomic<uint8_t> video_mode{3};
}  // namespace

uint8_t* VideoPage(uint16_t /*segment*/) { return page; }

uint8_t GetVideoMode() { return video_mode.load(); }

void SetVideoMode(uint8_t mode) { video_mode.store(mode); }

}  // namespace platform
