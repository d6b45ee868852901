// The DOS directory search (find-first) over a Linux folder, with the DOS
// attributes of its entries and the DOS pattern rules ("*", "?", "*.*").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/dos_path.h"

namespace platform {

// Directory entry attributes of the DOS search.
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrVolumeId = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;

struct SearchRec {
  std::string name;       // the entry's name as it stands on the disk
  std::string host_path;  // the host path of the entry
  uint8_t attr = 0;
  int64_t size = 0;
};

/// Find-first: looks for the first entry that matches the path (whose last
/// component may hold "*" and "?") and whose attributes the mask admits.
/// Regular files are archive entries (read-only when not writable, hidden when
/// the name starts with a dot) and are found when the mask holds their bits as
/// DOS does; directories need kAttrDirectory; devices, FIFOs and sockets are
/// never found. Returns 0 when found, else kDosFileNotFound, kDosPathNotFound
/// or kDosNoMoreFiles. Never blocks.
int FindFirst(std::string_view dos_path, uint8_t attr_mask, SearchRec* rec);

}  // namespace platform
