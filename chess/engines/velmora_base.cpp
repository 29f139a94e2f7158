/*
 * Passes the interface's text calls on to the rules core, converting clsString to a view going in
 * and std::string to clsString coming out; qualified calls reach the core's functions that the
 * same names here hide.
 */
#include "chess/engines/velmora_base.h"

#include "torvbase/text.h"

namespace trvChess {

using torvbase::clsString;
using torvbase::text::ToCls;
using torvbase::text::View;

clsVelmoraBase::clsVelmoraBase(const clsString& name, torvbase::clsTSafeOutput* output, clsTourneyGame* owner)
    : clsEngineInterface(name, output, owner) {
    // The sink captures this, which stays valid because the core cannot be copied.
    DivideSink = [this](const std::string& line) { WriteDivideLine(line); };
}

void clsVelmoraBase::WriteDivideLine(const std::string& line) {
    const clsString text = ToCls(line);
    WriteLine(text);
    Lines.Push(text);
}

void clsVelmoraBase::ListMoves() {
    for (const std::string& line : clsVelmoraCore::ListMoves()) EngineMessage(ToCls(line));
}

bool clsVelmoraBase::SetPositionText(const clsString& text) {
    FenExtras extras;
    SetPositionFen(View(text), &extras);
    EpdOperations.Clear();
    for (const auto& [key, value] : extras.EpdOperations) EpdOperations.Add(ToCls(key), new clsString(ToCls(value)));
    // A counter of -1 was not in the text, so the former one stays: after a clock of 12, a text
    // without one leaves 12.
    if (extras.HalfMoveClock >= 0) HalfMoveClock = extras.HalfMoveClock;
    if (extras.FullMoveNumber >= 0) FullMoveNumber = extras.FullMoveNumber;
    return true;
}

clsString clsVelmoraBase::GetPositionText() { return ToCls(GetPositionFen()); }

clsString clsVelmoraBase::ParseMoveText(const clsString& text, bool generate) {
    return ToCls(clsVelmoraCore::ParseMoveText(View(text), generate));
}

clsString clsVelmoraBase::MoveToText(const clsMove* move, bool longForm) const {
    return ToCls(clsVelmoraCore::MoveToText(move, longForm));
}

clsString clsVelmoraBase::RootMovesText() { return ToCls(clsVelmoraCore::RootMovesText()); }

}  // namespace trvChess
