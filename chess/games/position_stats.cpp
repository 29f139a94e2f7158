// The position statistics of a PGN file.
#include "chess/games/position_stats.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <tuple>

#include "chess/engines/bookentry.h"
#include "chess/engines/engine_interface.h"
#include "chess/engines/velmora_base.h"
#include "torvbase/platform/filesystem.h"
#include "torvbase/text.h"

namespace trvChess {

using torvbase::clsString;

namespace {

// Ascending order of FEN texts without regard to case, equal texts by their
// bytes, so that exactly equal positions stand next to each other.
bool FenLess(std::string_view x, std::string_view y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : static_cast<unsigned char>(c); };
    const std::size_t n = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < n; ++i)
        if (lower(x[i]) != lower(y[i])) return lower(x[i]) < lower(y[i]);
    if (x.size() != y.size()) return x.size() < y.size();
    // Reached only by texts equal but for case: "K" (75) goes before "k" (107). Without this step
    // such texts would tie and could stand between two identical ones, which Write merges only as
    // neighbours.
    return std::memcmp(x.data(), y.data(), n) < 0;
}

// The counts of r added to those of to, saturating.
void AddTo(clsFENResult& to, const clsFENResult& r) {
    AddCounts(std::tie(to.White, to.Draw, to.Black, to.Open), std::tie(r.White, r.Draw, r.Black, r.Open));
}

}  // namespace

void PositionCounter::Take(clsEngineInterface& engine) {
    if (&engine != engine_) {
        engine_ = &engine;
        own_ = dynamic_cast<clsVelmoraBase*>(&engine);
    }
    std::uint32_t index = static_cast<std::uint32_t>(fens_.size());
    // A board is looked up by its words, so its FEN text is built only when it is new; other
    // engines are looked up by the text itself.
    if (own_) {
        const Words words = WordsOf(own_->Board);
        std::uint32_t& slot = Find(words);
        if (slot == 0) {
            // Slots hold index + 1, as 0 marks a free slot. Grow comes last: it moves the slots,
            // which ends the reference, and it needs the new size of fens_.
            slot = index + 1;
            Append(own_->GetPositionFen());
            Grow();
        } else {
            index = slot - 1;
        }
    } else {
        std::string fen = torvbase::text::ToStd(engine.GetPositionText());
        const auto [at, fresh] = texts_.try_emplace(fen, index);
        if (fresh)
            Append(std::move(fen));
        else
            index = at->second;
    }
    game_.push_back(index);
}

// Takes back the last Take of the running game. A position met only there stays in fens_
// uncounted, and Write leaves it out.
void PositionCounter::Drop() {
    if (!game_.empty()) game_.pop_back();
}

void PositionCounter::EndGame(int result) {
    const clsFENResult count = clsGame::PositionCount(result);
    // A position that came up twice in the game stands in game_ twice and is counted twice.
    for (const std::uint32_t i : game_) {
        AddTo(counts_[i], count);
        counted_[i] = true;
    }
    game_.clear();
}

// Empties the lookup only; texts and counts stay for Write. A position taken again afterwards gets
// a second index, which Write merges by its text.
void PositionCounter::ForgetBoards() {
    slots_ = {};
    texts_ = {};
}

bool PositionCounter::Write(const std::string& target, clsFENResults& positions) {
    // The positions in FEN order; equal texts merged into the first.
    std::vector<std::uint32_t> order;
    order.reserve(fens_.size());
    for (std::uint32_t i = 0; i < fens_.size(); ++i)
        if (counted_[i]) order.push_back(i);
    std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) { return FenLess(fens_[x], fens_[y]); });
    std::size_t kept = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        // Compacts in place: kept never passes k, so no unread entry is overwritten. For texts A,
        // A, B the second A adds its counts to the first, B moves to place 1 and kept ends at 2.
        if (kept > 0 && fens_[order[kept - 1]] == fens_[order[k]])
            AddTo(counts_[order[kept - 1]], counts_[order[k]]);
        else
            order[kept++] = order[k];
    }
    order.resize(kept);

    // Put in place whole (a link there replaced, never followed), or not at all.
    bool written = true;
    if (order.empty()) {
        // With nothing counted, no file of earlier statistics is left at the target.
        torvbase::platform::RemoveFile(target);
    } else {
        std::string lines;
        lines.reserve(order.size() * 80);
        for (const std::uint32_t i : order) {
            lines += std::to_string(counts_[i].White);
            lines += '\t';
            lines += std::to_string(counts_[i].Draw);
            lines += '\t';
            lines += std::to_string(counts_[i].Black);
            lines += '\t';
            lines += fens_[i];
            lines += "\r\n";
        }
        written = torvbase::platform::ReplaceFile(target, lines.data(), lines.size());
    }
    // Filled whether or not the file was written, in the same order as its lines.
    for (const std::uint32_t i : order) positions.Add(torvbase::text::ToCls(fens_[i]), new clsFENResult(counts_[i]));
    fens_ = {};
    counts_ = {};
    return written;
}

std::size_t PositionCounter::HashOf(const Words& x) {
    auto mix = [](std::uint64_t z) {
        z ^= z >> 33;
        z *= 0xFF51AFD7ED558CCDULL;
        z ^= z >> 33;
        z *= 0xC4CEB9FE1A85EC53ULL;
        return z ^ (z >> 33);
    };
    std::uint64_t h = static_cast<std::uint64_t>(x.side);
    for (const std::uint64_t v : x.w) h = mix(h ^ v);
    return static_cast<std::size_t>(h);
}

// Gives the slot of words, or a free one already holding them with index 0; the caller must then
// set the index, or the slot still counts as free. The mask needs a power of two as size. Probing
// wraps (after 4095 comes 0) and ends because Grow keeps free slots.
std::uint32_t& PositionCounter::Find(const Words& words) {
    if (slots_.empty()) slots_.resize(1 << 12);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = HashOf(words) & mask;; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (slot.index == 0) {
            slot.words = words;
            return slot.index;
        }
        if (slot.words == words) return slot.index;
    }
}

void PositionCounter::Grow() {
    // Doubles at 70 percent full: 4096 slots stay up to 2867 positions (28670 < 28672) and become
    // 8192 at 2868.
    if (fens_.size() * 10 < slots_.size() * 7) return;
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.index == 0) continue;
        // The mask has changed, so each entry is placed anew; entries are all different, so
        // finding a free slot is enough.
        std::size_t i = HashOf(slot.words) & mask;
        while (slots_[i].index != 0) i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

PositionCounter::Words PositionCounter::WordsOf(const clsBoard& b) {
    Words x{};
    for (int i = 0; i < 10; ++i) x.w[i] = b.Word(i);
    x.side = b.Side;
    return x;
}

// The three arrays share one index and must grow together; counted_ turns true only in EndGame.
void PositionCounter::Append(std::string fen) {
    fens_.push_back(std::move(fen));
    counts_.emplace_back();
    counted_.push_back(false);
}

}  // namespace trvChess
