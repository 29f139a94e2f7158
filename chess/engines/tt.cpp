#include "chess/engines/tt.h"

#include <algorithm>
#include <bit>

#include "torvbase/clsthread.h"
#include "torvbase/platform/clock.h"
#include "torvbase/platform/memory.h"

namespace trvChess {

namespace {
// Slots are addressed by a signed 32-bit index.
constexpr std::uint64_t kMaxEntries = std::uint64_t{1} << 31;
// The threads of a set-up, its own among them.
constexpr unsigned kSetUpThreads = 8;
// How long a start that the set-up gave way to is tried again: the system
// counts an ended thread's task until it has reaped it, a little later.
constexpr int kGiveWayMs = 200;
}  // namespace

// Takes the pages of a table's block on its own thread and on helpers of its
// own (threads in all), writing a byte of each page atomically with what it
// holds. Until it has marked the table ready nothing else touches the
// entries: the searches go without them and the game history is not
// written. Stop ends it within about a millisecond.
class clsTableSetUp final : public torvbase::clsThread {
public:
    clsTableSetUp(void* block, std::uint64_t bytes, unsigned threads, std::atomic<bool>& ready)
        : torvbase::clsThread(torvbase::clsString("table set-up")),
          block_(block),
          bytes_(bytes),
          threads_(threads),
          ready_(ready) {}
    ~clsTableSetUp() override { Stop(); }
    clsTableSetUp(const clsTableSetUp&) = delete;
    clsTableSetUp& operator=(const clsTableSetUp&) = delete;

    bool Run() override {
        if (torvbase::platform::PopulateMemory(block_, bytes_, &stop_, threads_))
            ready_.store(true, std::memory_order_release);
        return true;
    }
    void Stop() {
        stop_.store(true, std::memory_order_relaxed);
        Cancel();
    }
    void Finish() { Join(); }

private:
    void* block_;
    std::uint64_t bytes_;
    unsigned threads_;
    std::atomic<bool>& ready_;
    std::atomic<bool> stop_{false};
};

clsEngineShare::clsEngineShare() = default;

clsEngineShare::~clsEngineShare() {
    StopSetUp();
    torvbase::platform::ReleaseZeroed(table, reserved_);
    torvbase::platform::FreeCleared(interim_);
}

clsTT* clsEngineShare::InterimTable() {
    std::lock_guard<std::mutex> lock(setUpMutex_);
    if (!interim_) interim_ = static_cast<clsTT*>(torvbase::platform::AllocateCleared(InterimEntries * sizeof(clsTT)));
    return interim_;
}

void clsEngineShare::StopSetUp() {
    std::lock_guard<std::mutex> lock(setUpMutex_);
    setUp_.reset();  // stops and joins it
}

unsigned clsEngineShare::SetUpThreads() const { return lean_.load(std::memory_order_relaxed) ? 1 : kSetUpThreads; }

bool clsEngineShare::StartSetUpThread() {
    if (TableReady() || setUp_) return true;
    setUp_ = std::make_unique<clsTableSetUp>(table, reserved_, SetUpThreads(), ready_);
    if (setUp_->Start()) return true;
    setUp_.reset();
    return false;
}

void clsEngineShare::StartSetUp() {
    std::lock_guard<std::mutex> lock(setUpMutex_);
    if (StartSetUpThread()) return;
    // No thread for it: the table is set up here, on the caller's time.
    torvbase::platform::PopulateMemory(table, reserved_, nullptr, SetUpThreads());
    ready_.store(true, std::memory_order_release);
}

void clsEngineShare::FinishSetUp() {
    std::lock_guard<std::mutex> lock(setUpMutex_);
    if (setUp_) setUp_->Finish();
}

bool clsEngineShare::PrepareForSearch() {
    if (TableReady()) return true;
    // The search goes without the table even when the set-up ends before
    // this returns: it keeps to the table as it found it.
    early_.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(setUpMutex_);
    StartSetUpThread();
    return false;
}

bool clsEngineShare::StartGivingWay(const std::function<bool()>& start) {
    if (start()) return true;
    {
        std::lock_guard<std::mutex> lock(setUpMutex_);
        if (!setUp_) return false;
        lean_.store(true, std::memory_order_relaxed);
        setUp_.reset();  // stops and joins it and its helpers
    }
    for (int waited = 0; waited < kGiveWayMs; ++waited) {
        torvbase::platform::SleepMs(1);
        if (start()) return true;
    }
    return false;
}

std::uint64_t clsEngineShare::MaxTableRequest() {
    // A request of N bytes uses N/2 of them (see ResizeTT), so this keeps the
    // table within a quarter of the memory the process may use.
    const std::uint64_t physical = torvbase::platform::PhysicalMemoryBytes();
    if (physical == 0) return std::uint64_t{1} << 30;
    return physical / 2;
}

namespace {

// Entries of a request of bytes: the largest power of two of 32-byte entries
// within it, halved.
std::uint64_t EntriesWithin(std::uint64_t bytes) {
    const std::uint64_t use = std::bit_floor(bytes / sizeof(clsTT)) / 2;
    return use > kMaxEntries ? kMaxEntries : use;
}

}  // namespace

std::uint64_t clsEngineShare::EntriesFor(int megabytes) {
    if (megabytes <= 0) return 0;
    return EntriesWithin(std::min(static_cast<std::uint64_t>(megabytes) << 20, MaxTableRequest()));
}

void clsEngineShare::ResizeTT(int megabytes) {
    StopSetUp();
    torvbase::platform::ReleaseZeroed(table, reserved_);
    table = nullptr;
    reserved_ = 0;
    entries = 0;
    size = 0;
    asked = 0;
    ready_.store(true, std::memory_order_release);
    lean_.store(false, std::memory_order_relaxed);
    if (megabytes <= 0) return;
    size = static_cast<std::uint64_t>(megabytes) << 20;
    asked = EntriesWithin(size);
    std::uint64_t use = EntriesFor(megabytes);
    while (use != 0 && table == nullptr) {
        void* block = torvbase::platform::ReserveZeroed(use * sizeof(clsTT));
        if (block) {
            // Zero bytes are exactly constructed entries (flags 0, key 0). The
            // pages are mapped by the set-up, or as the table is written.
            table = static_cast<clsTT*>(block);
            entries = use;
            reserved_ = use * sizeof(clsTT);
        } else {
            use /= 2;
        }
    }
    ready_.store(table == nullptr, std::memory_order_release);
}

}  // namespace trvChess
