// The Ogg stream's serial number made fixed: libsndfile gives each Ogg stream
// a serial number from the clock, so a render's bytes would differ from run
// to run. Every page gets the fixed number and its checksum again, in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

/// The serial number every Ogg stream gets ("DZZR").
constexpr uint32_t kOggSerial = 0x445A5A52;

/// Rewrites every page of the Ogg stream in the open file: serial number
/// kOggSerial and its CRC anew; one page in memory at a time. False, with
/// *why set, on a read or write error or a malformed stream.
bool FixOggSerial(int fd, std::string* why);

/// The same for a stream that cannot go back: the bytes as they come, each
/// page handed on once it is whole and fixed. A page is at most
/// 27 + 255 + 255 x 255 bytes, so that much is held at most.
class OggSerialFixer {
 public:
  /// Takes bytes; out(page, size) gets each whole page, fixed, in order, and
  /// returns false to stop. False when out did, or the stream is malformed.
  template <typename Out>
  bool Take(const uint8_t* p, size_t n, Out&& out) {
    held_.insert(held_.end(), p, p + n);
    size_t at = 0;
    for (;;) {
      const size_t size = WholePage(at);
      if (size == kMalformed) return false;
      if (size == 0) break;
      FixPage(held_.data() + at, size);
      if (!out(held_.data() + at, size)) return false;
      at += size;
    }
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
  }
  /// Gives one whole page the fixed serial number and its CRC anew.
  static void FixPage(uint8_t* page, size_t size);
  /// True when no part of a page is held back.
  bool Empty() const { return held_.empty(); }

 private:
  static constexpr size_t kMalformed = static_cast<size_t>(-1);
  // The size of the whole page at offset at of the held bytes; 0 while it is
  // not whole yet, kMalformed when the bytes are no page.
  size_t WholePage(size_t at) const;
  std::vector<uint8_t> held_;
};

}  // namespace platform
