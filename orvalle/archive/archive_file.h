// Markers of the archive file. The file is written, never read back whole:
// a header, one record per table of the system user, an end marker. Texts in
// it pass through the keyed byte scrambler, which hides them from a casual
// look only; the file is plain storage.
#pragma once

#include <cstdint>

#include "torvbase/clsstring.h"

namespace orvalle {

inline constexpr uint32_t ArchiveFileMagic = 0x11AA22BB;
inline constexpr uint32_t ArchiveEndMarker = 0x33774400;
inline constexpr uint32_t SkippedTableMarker = 0x78685A4B;
inline constexpr uint32_t TableRecordMagic = 0x12435687;
inline constexpr uint32_t TableRecordEnd = 0xBACDFE00;
// The scrambler key of a new archive (clsArchivio::ArchiveKeySetting).
inline constexpr int DefaultArchiveKey = 0x5A3C96E1;
// Elements per page of the archive's paged array.
inline constexpr int ArchivePageLength = 10000;

// The first free name the existing file at path is kept under: the file-name
// part cut before its last ".", then ".~<saveCounter>_<n>" for n = 1, 2, ...
// Folders of the path are never cut.
torvbase::clsString BackupFileName(const torvbase::clsString& path, int saveCounter);

}  // namespace orvalle
