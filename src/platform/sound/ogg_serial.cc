#include "platform/sound/ogg_serial.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {
namespace {

std::string SystemError(int err) { return std::strerror(err); }

// ---- Ogg pages ----
//
// A page: "OggS", version 0, header type, 64-bit granule position, 32-bit
// stream serial number (offset 14), page sequence number, CRC-32 (offset 22,
// polynomial 04C11DB7h, MSB first, initial 0, taken over the whole page with
// the CRC field zero), the number of segments (offset 26), the segment
// table, then the body of the segments' lengths.

constexpr size_t kOggHeader = 27;

constexpr std::array<uint32_t, 256> MakeOggCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i << 24;
    for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
    table[i] = r;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kOggCrcTable = MakeOggCrcTable();

uint32_t OggCrc(const uint8_t* p, size_t n) {
  uint32_t crc = 0;
  for (size_t i = 0; i < n; ++i) crc = (crc << 8) ^ kOggCrcTable[((crc >> 24) ^ p[i]) & 0xFF];
  return crc;
}

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Reads size bytes at offset: the count read (less only at the end), -1 on
// an error.
ssize_t ReadAt(int fd, uint8_t* p, size_t size, off_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pread(fd, p + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

bool WriteAt(int fd, const uint8_t* p, size_t size, off_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(fd, p + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Gives every page of the stream the fixed serial number and its checksum
// again, in place: one page in memory at a time.
}  // namespace

bool FixOggSerial(int fd, std::string* why) {
  std::vector<uint8_t> page(kOggHeader + 255 + 255 * 255);
  off_t at = 0;
  int pages = 0;
  for (;;) {
    const ssize_t got = ReadAt(fd, page.data(), kOggHeader, at);
    if (got < 0) {
      *why = SystemError(errno);
      return false;
    }
    if (got == 0 && pages > 0) return true;
    if (got != static_cast<ssize_t>(kOggHeader) || std::memcmp(page.data(), "OggS", 4) != 0 ||
        page[4] != 0) {
      *why = "the Ogg stream is malformed";
      return false;
    }
    const size_t segments = page[26];
    if (ReadAt(fd, page.data() + kOggHeader, segments, at + static_cast<off_t>(kOggHeader)) !=
        static_cast<ssize_t>(segments)) {
      *why = "the Ogg stream is malformed";
      return false;
    }
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += page[kOggHeader + i];
    const size_t head = kOggHeader + segments;
    if (ReadAt(fd, page.data() + head, body, at + static_cast<off_t>(head)) !=
        static_cast<ssize_t>(body)) {
      *why = "the Ogg stream is malformed";
      return false;
    }
    OggSerialFixer::FixPage(page.data(), head + body);
    if (!WriteAt(fd, page.data(), kOggHeader, at)) {
      *why = SystemError(errno);
      return false;
    }
    at += static_cast<off_t>(head + body);
    ++pages;
  }
}

size_t OggSerialFixer::WholePage(size_t at) const {
  const size_t have = held_.size() - at;
  if (have < kOggHeader) {
    return have >= 4 && std::memcmp(held_.data() + at, "OggS", 4) != 0 ? kMalformed : 0;
  }
  const uint8_t* p = held_.data() + at;
  if (std::memcmp(p, "OggS", 4) != 0 || p[4] != 0) return kMalformed;
  const size_t segments = p[26];
  if (have < kOggHeader + segments) return 0;
  size_t size = kOggHeader + segments;
  for (size_t i = 0; i < segments; ++i) size += p[kOggHeader + i];
  return have < size ? 0 : size;
}

void OggSerialFixer::FixPage(uint8_t* page, size_t size) {
  PutLe32(&page[14], kOggSerial);
  PutLe32(&page[22], 0);
  PutLe32(&page[22], OggCrc(page, size));
}

}  // namespace platform
