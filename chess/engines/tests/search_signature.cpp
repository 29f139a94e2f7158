// The search signature of the own engine, pinned. A change that moves this
// number changed what the search does: change it only together with such a
// change, in the same commit, saying why.
#include <gtest/gtest.h>

#include <memory>

#include "chess/engines/engine_velmora.h"
#include "chess/engines/signature.h"

using namespace trvChess;

TEST(SearchSignature, OwnEngineDepth5NodeCount) {
    auto engine = std::make_unique<clsEngineVelmora>(nullptr, "signature", nullptr);
    EXPECT_EQ(SearchSignature(*engine), 1470031u);
    // the same engine again: no state of one run leaks into the next
    EXPECT_EQ(SearchSignature(*engine), 1470031u);
}
