// A blob: content kept in a file of its own, named from the archive number
// and the blob identifier.
#pragma once

#include <cstdint>

#include "torvbase/clsstring.h"

namespace orvalle {

struct clsBlob {
    uint32_t Id = 0;
    torvbase::clsString Content;
};

// The key of scrambled blobs: 32 bytes, a setting of the archive.
inline constexpr const char* DefaultBlobKey = "orvalle-blob-key-0123456789abcde";

inline constexpr const char* LogFileName = "orvalle_log.txt";
// Lines the message log keeps.
inline constexpr int LogLineLimit = 101;

}  // namespace orvalle
