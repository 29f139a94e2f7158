/*
 * Sets up an engine with its position and evaluation weights, and judges whether a game is over.
 * The constructor runs Init, which attaches the output and the share, reads the book and sets the
 * start position; then it loads a soul, the array of weights that Evaluate hands to EvaluateBoard.
 * Souls are replaced as a whole set of values, whether parsed, randomised or crossed. StopFlag
 * links callers to the search: it is raised before waiting for the thread, and cleared before a
 * fixed-depth search if none is running.
 */
#include "chess/engines/engine_velmora.h"

#include <algorithm>
#include <cstdio>

#include "chess/engines/evaluate.h"
#include "chess/engines/zobrist.h"
#include "torvbase/globals.h"
#include "torvbase/platform/filesystem.h"
#include "torvbase/random.h"
#include "torvbase/text.h"

namespace trvChess {

using torvbase::clsString;
using torvbase::text::ToCls;
using torvbase::text::View;

clsEngineVelmora::clsEngineVelmora(clsEngineShare* share, const clsString& name,
                                   torvbase::clsTSafeOutput* output, clsTourneyGame* owner, bool loadBook)
    : clsVelmoraBase(name, output, owner) {
    SearchOption = false;
    SearchOptionValue = 0;
    NodeCount = 0;
    TableHits = 0;
    Repetitions = 0;
    clsVelmoraCore::IterationDepth = 0;
    InitZobristTable();
    DepthLimit = 128;
    StopFlag = false;
    DivideFlag = false;
    search_.Share = share;
    Init(output, share, loadBook);
    LoadSoul("Simple5");
}

clsEngineVelmora::~clsEngineVelmora() {
    // The search thread works on this object's members: end it first.
    StopFlag = true;
    Cancel();
}

bool clsEngineVelmora::Init(torvbase::clsTSafeOutput* output, clsEngineShare* share, bool loadBook) {
    Output = output;
    // Must be set before SetPositionText at the end of Init, which asks the share for a new game;
    // with a null share that step is skipped.
    search_.Share = share;
    SearchOption = false;
    SearchOptionValue = 0;

    StartupKeys.CopyFrom(torvbase::EmptyStrings);
    if (HasStartupKey("-nopopcnt")) PopCountEnabled = false;
    if (!BitboardTablesReady) BitboardTablesReady = InitBitboardTables();

    bestMove_.MarkSkip();
    std::fill(std::begin(Moves), std::end(Moves), clsMove{});
    for (clsSimpleNode& n : Nodes) n = clsSimpleNode();

    clsString bookFile = StartupKeys.Get("book");
    if (bookFile.IsEmpty()) bookFile = DefaultBookFile;
    // Only a regular file: a pipe of that name must not hold up the start.
    std::FILE* f =
        loadBook ? torvbase::platform::OpenRegularFile(torvbase::platform::NativePath(bookFile.GetText())) : nullptr;
    if (f) {
        std::fclose(f);
        Book.Clear(false);
        Book.LoadFromFile(bookFile, 0);
    }

    SetPositionText(StartFen);
    return share != nullptr;
}

bool clsEngineVelmora::HasStartupKey(const char* key) const {
    return StartupKeys.IndexOfString(key) >= 0;
}

bool clsEngineVelmora::Stop() {
    // Raised before Join, because a search that has not been told to end could keep the caller
    // waiting.
    StopFlag = true;
    return !Join();
}

int clsEngineVelmora::SetDepth(int depth) {
    // Depth 6 gives DepthLimit 6 and Depth 6; depth 200 gives DepthLimit 128 and Depth 0; depth -1
    // gives DepthLimit -1 and Depth 0.
    DepthLimit = std::min(depth, 128);
    // The interface's depth field makes the search a fixed-depth one; 0, a
    // negative depth or 128 and more leave it unlimited.
    Depth = depth > 0 && depth < 128 ? depth : 0;
    return DepthLimit;
}

// The base class plays the move first, so a refused move leaves the history untouched and TableKey
// belongs to the position after the move. The node's Entry is replaced only when RecordHistory
// returns a slot.
bool clsEngineVelmora::PlayMoveText(const clsString& move) {
    if (!clsEngineInterface::PlayMoveText(move)) return false;
    if (clsTT* slot = search_.RecordHistory(Board.TableKey())) CurrentNode->Entry = slot;
    return true;
}

bool clsEngineVelmora::SetPositionText(const clsString& text) {
    clsVelmoraBase::SetPositionText(text);
    // The moves played from here on are a game of their own.
    if (search_.Share) search_.Game = search_.Share->NewGame();
    search_.ForgetHistory();
    return true;
}

// StopFlag stays as it is while the search thread runs, so that a stop meant for that thread is
// not lost.
int clsEngineVelmora::SearchFixedDepth(int depth, std::uint64_t& nodes) {
    // A stop asked of an earlier search does not cut this one short.
    if (!IsRunning()) StopFlag = false;
    return search_.SearchFixedDepth(depth, nodes);
}

// PawnKey and EvalScore are passed by reference, so the pawn score worked out here stays in the
// node for later calls. The draw flag is dropped: a dead draw shows up just as EvalDrawScore.
int clsEngineVelmora::Evaluate() {
    clsSimpleNode& n = *CurrentNode;
    bool draw = false;
    return EvaluateBoard(Board, Soul, n.SeventhRank, n.SecondRank, {n.PawnKey, n.EvalScore}, draw);
}

// --- souls ----------------------------------------------------------------

void clsEngineVelmora::SoulToEngine(const SoulValues& values) {
    std::copy(values.begin(), values.end(), Soul);
}

SoulValues clsEngineVelmora::SoulFromEngine() const {
    SoulValues values;
    std::copy(Soul, Soul + SoulSize, values.begin());
    return values;
}

// An empty name falls back in turn to the "soul" option, the "-soul" start-up key and "Simple5". A
// name that is not built in still ends up in SoulName, but the weights in use stay as they were.
void clsEngineVelmora::LoadSoul(const clsString& name) {
    SoulName = name;
    if (SoulName.IsEmpty()) SoulName = Options.Get("soul");
    if (SoulName.IsEmpty()) SoulName = StartupKeys.Get("-soul");
    if (SoulName.IsEmpty()) SoulName = "Simple5";
    if (const char* line = FindBuiltInSoul(View(SoulName))) ParseSoul(line);
}

void clsEngineVelmora::ParseSoul(const clsString& line) {
    std::string name;
    SoulValues values;
    ParseSoulLine(View(line), name, values);
    // The name inside the line wins over the one LoadSoul was given.
    SoulName = ToCls(name);
    SoulToEngine(values);
}

void clsEngineVelmora::RandomSoul() {
    SoulValues values;
    RandomSoulValues(values, torvbase::NextRandom);
    SoulToEngine(values);
}

// Works on a copy of this engine's weights and writes it back at the end. The partner takes part
// through its soul text; a null partner counts as an empty text.
void clsEngineVelmora::CrossSouls(clsEngineInterface* partner) {
    const clsString text = partner ? partner->SoulText() : clsString();
    SoulValues values = SoulFromEngine();
    CrossSoulValues(values, View(text), torvbase::NextRandom);
    SoulToEngine(values);
}

clsString clsEngineVelmora::SoulText() { return ToCls(SoulValuesText(SoulFromEngine())); }

void clsEngineVelmora::ResetSoul() { LoadSoul("simple5"); }

// Whether the position is finished, and why.
int clsEngineVelmora::GameState() {
    const u64 men = Board.Occupied & ~Board.Kings;
    if (men == 0) return RESULT_DRAW | RESULT_INSUFFICIENT;
    // Clearing the lowest bit leaves zero when a single man remains besides the kings. King and
    // knight against king is therefore a draw, while a lone pawn, rook or queen goes on to the
    // move test.
    if ((men & (men - 1)) == 0 && (men & (Board.Knights | Board.Bishops)))
        return RESULT_DRAW | RESULT_INSUFFICIENT;

    const bool inCheck = OwnKingAttacked();
    // Root setup: the node gets the board, its castling squares and the double
    // push that allows an en-passant capture.
    clsSimpleNode* n = SetupRoot();
    GenerateMoves(-1);
    for (const clsMove* m = n->MoveList; m < ListEnd(n); ++m)
        if (IsLegal(*n, *m)) return RESULT_UNFINISHED;
    // No move was legal, so the check test made before the moves were tried separates stalemate
    // from mate.
    if (!inCheck) return RESULT_DRAW | RESULT_STALEMATE;
    // The side to move is the one mated: Side 1 is Black, so White has won.
    return Board.Side == 1 ? (RESULT_DECISIVE | RESULT_WHITE_WON | RESULT_MATE)
                           : (RESULT_DECISIVE | RESULT_BLACK_WON | RESULT_MATE);
}

}  // namespace trvChess
