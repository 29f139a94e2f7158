/*
 * Turns UCI text lines into calls on the search engine this class derives from, and hands the
 * result back as text. SendLine splits off the first word and dispatches on it; "go" turns the
 * clocks into a deadline and starts the search. The caller then polls ReadReply, which enforces
 * that deadline itself and gives one answer per search. The flag searching_ ties the two together:
 * a successful start sets it, and a reply, a new position or a new game clears it. Stop comes
 * before every change of the board, so no search is running while it is set up.
 */
#include "chess/games/embedded_player.h"

#include <algorithm>

#include "torvbase/platform/clock.h"

namespace trvChess {

using torvbase::clsString;

namespace {

// Only the first blank is dropped; without one the whole text is the word and rest becomes empty.
// rest must be a different object from text, because it is written before text is read for the
// result.
clsString FirstWord(const clsString& text, clsString& rest) {
    const int blank = text.IndexOf(' ');
    if (blank < 0) {
        rest.Clear();
        return text;
    }
    rest = text.MidToEnd(blank + 1);
    return text.Left(blank);
}

}  // namespace

clsEmbeddedPlayer::clsEmbeddedPlayer(const clsString& name, torvbase::clsTSafeOutput* output,
                                     clsTourneyGame* owner)
    : clsEngineVelmora(nullptr, name, output, owner) {
    Protocol = ProtocolUci;
}

clsEmbeddedPlayer::~clsEmbeddedPlayer() {
    Stop();
}

bool clsEmbeddedPlayer::StartEngine() {
    Stopped.store(false);
    return true;
}

std::int64_t clsEmbeddedPlayer::ThinkTime(std::int64_t ownMs, std::int64_t incrementMs) {
    if (ownMs < 0) ownMs = 0;
    if (incrementMs < 0) incrementMs = 0;
    // With 60000 ms left and a 1000 ms increment this gives 2000 + 750 = 2750 ms. With 1000 ms
    // left and a 2000 ms increment the share is 33 + 1500 = 1533, which the half-clock cap cuts to
    // 500.
    const std::int64_t share = ownMs / 30 + incrementMs * 3 / 4;
    return std::max<std::int64_t>(1, std::min(share, ownMs / 2));
}

void clsEmbeddedPlayer::SendLine(const clsString& line) {
    clsString rest;
    const clsString word = FirstWord(line, rest);
    if (word == "uci" || word == "isready") {
        Ready = true;
    } else if (word == "ucinewgame") {
        Stop();
        searching_ = false;
        SetPositionText(StartFen);
    } else if (word == "position") {
        SetPositionFromLine(rest);
    } else if (word == "go") {
        StartSearch(rest);
    } else if (word == "stop" || word == "quit") {
        // Only raises the flag and does not wait. searching_ stays set, so ReadReply still
        // delivers the move of the interrupted search.
        StopFlag = true;
    }
}

// "startpos [moves m1 m2 ...]" or "fen <FEN> [moves ...]": the board is set
// from scratch and the moves are played on it.
void clsEmbeddedPlayer::SetPositionFromLine(const clsString& rest) {
    Stop();
    // Drops an answer not yet read, which would belong to the old position.
    searching_ = false;
    const int movesAt = rest.Find(" moves ");
    const clsString head = movesAt < 0 ? rest : rest.Left(movesAt);
    clsString fen;
    const clsString kind = FirstWord(head, fen);
    // Anything but "fen" followed by text falls back to the start position.
    SetPositionText(kind == "fen" && !fen.IsEmpty() ? fen : clsString(StartFen));
    if (movesAt < 0) return;
    const clsString moves = rest.MidToEnd(movesAt + 7);
    int pos = 0;
    while (pos >= 0) {
        const clsString move = moves.NextToken(' ', pos);
        if (!move.IsEmpty()) PlayMoveText(move);
    }
}

void clsEmbeddedPlayer::StartSearch(const clsString& rest) {
    std::int64_t wtime = 0, btime = 0, winc = 0, binc = 0;
    int pos = 0;
    while (pos >= 0) {
        // Words are taken in pairs, so the line must consist of a key and a value each time.
        // Unknown keys are skipped with their value, and a last key without a value ends the loop.
        const clsString key = rest.NextToken(' ', pos);
        if (pos < 0) break;
        const std::int64_t value = rest.NextToken(' ', pos).ToInt64();
        if (key == "wtime")
            wtime = value;
        else if (key == "btime")
            btime = value;
        else if (key == "winc")
            winc = value;
        else if (key == "binc")
            binc = value;
    }
    const bool white = IsWhiteToMove();
    Stop();
    // Only the clock of the side to move counts. If the line did not give it, it is 0 and the
    // think time is the 1 ms minimum.
    deadline_ = torvbase::platform::ProcessClockMs() + ThinkTime(white ? wtime : btime, white ? winc : binc);
    searching_ = Start();
    // No search, no answer: the game learns why from StartFailureReason.
    if (!searching_) NoteThreadFailure();
}

// The first legal move of the root list, whose entries read "Pe2-e4",
// "Nf3xPe5" or "Pe7-e8=q".
clsString clsEmbeddedPlayer::AnyLegalMove() {
    const clsString moves = RootMovesText();
    int pos = 0;
    while (pos >= 0) {
        const clsString entry = moves.NextToken(' ', pos);
        const int n = entry.Length();
        if (n < 6) continue;
        const char* t = entry.GetText();
        // In "Nf3xPe5" the captured piece's letter at index 4 pushes the target square to index 5;
        // otherwise it starts at 4. "Pe7-e8=q" becomes "e7e8q".
        const int to = t[3] == 'x' ? 5 : 4;
        if (to + 2 > n) continue;
        clsString coordinates = entry.Mid(1, 2) + entry.Mid(to, 2);
        if (to + 3 < n && t[to + 2] == '=') coordinates += clsString(t[to + 3]);
        const clsString move = ParseMoveText(coordinates);
        if (!move.IsEmpty()) return move;
    }
    return clsString();
}

clsString clsEmbeddedPlayer::ReadReply() {
    if (!searching_) return clsString();
    if (IsRunning() && torvbase::platform::ProcessClockMs() < deadline_) return clsString();
    // The search is stopped before its result is read, and clearing searching_ keeps the same move
    // from being reported twice.
    Stop();
    searching_ = false;
    int score = 0;
    clsString move = GetBestMove(true, score);
    // A search cut off very early may have no best move yet, so any legal one is played instead.
    if (move.IsEmpty()) move = AnyLegalMove();
    return clsString("move ") + move;
}

}  // namespace trvChess
