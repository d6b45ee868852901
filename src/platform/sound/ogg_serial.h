// The Ogg stream's serial number made fixed: libsndfile gives each Ogg stream
// a serial number from the clock, so a render's bytes would differ from run
// to run. Every page gets the fixed number and its checksum again, in place.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

/// The serial number every Ogg stream gets ("DZZR").
constexpr uint32_t kOggSerial = 0x445A5A52;

/// Rewrites every page of the Ogg stream in the open file: serial number
/// kOggSerial and its CRC anew; one page in memory at a time. False, with
/// *why set, on a read or write error or a malformed stream.
bool FixOggSerial(int fd, std::string* why);

}  // namespace platform
