#include "platform/pc/video.h"

#include <atomic>

namespace platform {
namespace {
// One page for both segments: a DOS program addresses the page through B800h
// on a colour adapter and B000h on a monochrome one, never both.
uint8_t page[kVideoPageBytes];
std::atomic<uint8_t> video_mode{3};
uint64_t generation = 0;  // guarded by the gate
std::atomic<VideoChangeHook> change_hook{nullptr};
}  // namespace

uint8_t* VideoPage(uint16_t /*segment*/) { return page; }

void MarkVideoChanged() {
  ++generation;
  if (VideoChangeHook hook = change_hook.load(std::memory_order_relaxed)) hook();
}

void SetVideoChangeHook(VideoChangeHook hook) { change_hook.store(hook); }

uint64_t VideoGeneration() { return generation; }

uint8_t GetVideoMode() { return video_mode.load(); }

void SetVideoMode(uint8_t mode) { video_mode.store(mode); }

}  // namespace platform
