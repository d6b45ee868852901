#include "platform/video.h"

#include "platform/host.h"

namespace platform {
namespace {
// One page for both segments: a DOS program addresses the page through B800h
// on a colour adapter and B000h on a monochrome one, never both.
uint8_t page[kVideoPageBytes];
}  // namespace

uint8_t* VideoPage(uint16_t /*segment*/) { return page; }

uint8_t GetVideoMode() { return HostVideoMode(); }

}  // namespace platform
