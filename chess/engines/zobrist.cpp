#include "chess/engines/zobrist.h"

#include <bit>
#include <cstdlib>
#include <mutex>

#include "chess/engines/bitboards/tables.h"
#include "torvbase/random.h"

namespace trvChess {

u64 ZobristTable[1024];
u64 ZobristExtraKeys[2];
bool ZobristReady = false;

namespace {

void FillZobristTables() {
    // Every byte of both tables is one draw: |low 32 bits as signed| % 256, where the
    // one value whose absolute value stays negative gives 0.
    auto drawByte = []() -> unsigned char {
        const std::int32_t low = static_cast<std::int32_t>(static_cast<std::uint32_t>(torvbase::NextRandom()));
        if (low == INT32_MIN) return 0;
        return static_cast<unsigned char>(std::abs(low) % 256);
    };
    // Bytes of each number from the lowest up, the table first.
    auto drawWord = [&]() {
        u64 word = 0;
        for (int i = 0; i < 8; ++i) word |= static_cast<u64>(drawByte()) << (8 * i);
        return word;
    };
    for (u64& word : ZobristTable) word = drawWord();
    for (u64& word : ZobristExtraKeys) word = drawWord();
}

std::once_flag zobristOnce;

}  // namespace

// Engines of tournament games are built on several threads at once: the first
// fill runs once, and every caller waits until it is complete.
void InitZobristTable() {
    std::call_once(zobristOnce, [] {
        FillZobristTables();
        ZobristReady = true;
    });
}

u64 clsBoard::ComputeZobristKey() {
    InitZobristTable();
    const u64 men[2] = {WhiteMen(), BlackMen()};
    u64 key = 0;
    for (int c = 0; c < 2; ++c)
        for (int code = 2; code <= 9; ++code)
            for (u64 set = Word(code) & men[c]; set; set &= set - 1)
                key ^= ZobristTable[ZobristIndex(std::countr_zero(set), code, c)];
    Key = key;
    return key ^ ZobristExtraKeys[Side & 1];
}

u64 clsBoard::TableKey() const {
    return (EpSquare - CastleSquares) ^ ZobristExtraKeys[Side & 1] ^ Key ^ Occupied;
}

u64 clsBoard::BookKey() const {
    auto mix = [](u64 p, u64 w) {
        const u64 x = w ^ (w << 23);
        return x ^ p ^ (x >> 17) ^ (p >> 26);
    };
    constexpr u64 P = 0x2C070202CDE2ULL;
    constexpr u64 K = 0xA10E014701010401ULL;
    const u64 t0 = mix(P, Kings ^ K);
    const u64 t1 = mix(t0, Queens ^ P);
    const u64 t2 = mix(t1, Rooks ^ t0);
    const u64 t3 = mix(t2, Bishops ^ t1);
    const u64 t4 = mix(t3, Knights ^ t2);
    const u64 t5 = mix(t4, Pawns ^ t3);
    const u64 t6 = mix(t5, static_cast<u64>(static_cast<std::int64_t>(Side)) ^ t4);
    const u64 t7 = mix(t6, Own ^ t5);
    const u64 t8 = mix(t7, (EpSquare - CastleSquares) ^ t6);
    return (t8 + t7) ^ (t7 + t6) ^ (t6 + t5) ^ (t5 + t4) ^ (t4 + t3) ^ (t3 + t2) ^ (t2 + t1) ^
           (t1 + t0) ^ (t0 + P) ^ Occupied;
}

}  // namespace trvChess
