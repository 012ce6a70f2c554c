// The steps of a file operation as a failure names them, for the file layer of each system.
#pragma once

namespace pr {

// One step of a file operation: the word of the detail ("open ./PIP-RUSH.DAT: ...") and the
// words of the cause the sysop reads ("... (opening PIP-RUSH.DAT)").
struct FileStep {
  const char* verb;
  const char* doing;
};
inline constexpr FileStep kOpenStep{"open", "opening"};
inline constexpr FileStep kCreateStep{"create", "creating"};
inline constexpr FileStep kReadStep{"read", "reading"};
inline constexpr FileStep kWriteStep{"write", "writing"};
inline constexpr FileStep kSeekStep{"seek in", "writing at the end of"};
inline constexpr FileStep kSizeStep{"size of", "reading the size of"};
inline constexpr FileStep kStatusStep{"status of", "reading the status of"};
inline constexpr FileStep kTruncateStep{"truncate", "cutting"};
inline constexpr FileStep kSyncStep{"sync", "writing to the disk"};
inline constexpr FileStep kRemoveStep{"remove", "removing"};
inline constexpr FileStep kRenameStep{"rename", "renaming"};
inline constexpr FileStep kRenameToStep{"rename to", "renaming a file to"};
inline constexpr FileStep kListStep{"list", "listing"};
inline constexpr FileStep kLockStep{"lock", "locking"};

}  // namespace pr
