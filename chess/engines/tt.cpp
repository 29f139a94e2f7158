#include "chess/engines/tt.h"

#include <bit>

#include "torvbase/platform/memory.h"

namespace trvChess {

namespace {
// Slots are addressed by a signed 32-bit index.
constexpr std::uint64_t kMaxEntries = std::uint64_t{1} << 31;
}  // namespace

clsEngineShare::~clsEngineShare() { torvbase::platform::ReleaseZeroed(table, reserved_); }

std::uint64_t clsEngineShare::MaxTableRequest() {
    // A request of N bytes uses N/2 of them (see ResizeTT), so this keeps the
    // table within a quarter of the memory the process may use.
    const std::uint64_t physical = torvbase::platform::PhysicalMemoryBytes();
    if (physical == 0) return std::uint64_t{1} << 30;
    return physical / 2;
}

std::uint64_t clsEngineShare::EntriesFor(int megabytes) {
    if (megabytes <= 0) return 0;
    std::uint64_t request = static_cast<std::uint64_t>(megabytes) << 20;
    const std::uint64_t cap = MaxTableRequest();
    if (request > cap) request = cap;
    // P is the largest power of two of 32-byte entries within the request;
    // half of them are used.
    const std::uint64_t use = std::bit_floor(request / sizeof(clsTT)) / 2;
    return use > kMaxEntries ? kMaxEntries : use;
}

void clsEngineShare::ResizeTT(int megabytes) {
    torvbase::platform::ReleaseZeroed(table, reserved_);
    table = nullptr;
    reserved_ = 0;
    prepared_.store(false);
    entries = 0;
    size = 0;
    if (megabytes <= 0) return;
    size = static_cast<std::uint64_t>(megabytes) << 20;
    std::uint64_t use = EntriesFor(megabytes);
    while (use != 0 && table == nullptr) {
        void* block = torvbase::platform::ReserveZeroed(use * sizeof(clsTT));
        if (block) {
            // Zero bytes are exactly constructed entries (flags 0, key 0). The
            // pages are mapped as the search writes them, so a program that
            // never searches does not hold the table's memory.
            table = static_cast<clsTT*>(block);
            entries = use;
            reserved_ = use * sizeof(clsTT);
        } else {
            use /= 2;
        }
    }
}

void clsEngineShare::Prepare() {
    if (table) torvbase::platform::PopulateMemory(table, reserved_);
}

}  // namespace trvChess
