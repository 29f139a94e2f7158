// The search signature of the built-in engine, pinned. A change that moves
// this number changed what the search does: change it only together with
// such a change, in the same commit, saying why.
#include <gtest/gtest.h>

#include <memory>

#include "chess/tivor/signature.h"
#include "chess/tivor/workblock.h"

using namespace trvChess;

TEST(TivorSignature, Depth6NodeCount) {
    auto block = std::make_unique<TivorBlock>();
    EXPECT_EQ(TivorSearchSignature(*block), 60332u);
    EXPECT_EQ(TivorSearchSignature(*block), 60332u);
}
