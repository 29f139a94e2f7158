#include "chess/engines/velmora_base.h"

namespace trvChess {

using torvbase::clsString;

clsVelmoraBase::clsVelmoraBase(const clsString& name, torvbase::clsTSafeOutput* output, clsTourneyGame* owner)
    : clsEngineInterface(name, output, owner) {
    DivideSink = [this](const std::string& line) { WriteDivideLine(line); };
}

void clsVelmoraBase::WriteDivideLine(const std::string& line) {
    const clsString text = FromStd(line);
    WriteLine(text);
    Lines.Push(text);
}

void clsVelmoraBase::ListMoves() {
    for (const std::string& line : clsVelmoraCore::ListMoves()) EngineMessage(FromStd(line));
}

bool clsVelmoraBase::SetPositionText(const clsString& text) {
    FenExtras extras;
    SetPositionFen(View(text), &extras);
    EpdOperations.Clear();
    for (const auto& [key, value] : extras.EpdOperations) EpdOperations.Add(FromStd(key), new clsString(FromStd(value)));
    if (extras.HalfMoveClock >= 0) HalfMoveClock = extras.HalfMoveClock;
    if (extras.FullMoveNumber >= 0) FullMoveNumber = extras.FullMoveNumber;
    return true;
}

clsString clsVelmoraBase::GetPositionText() { return FromStd(GetPositionFen()); }

clsString clsVelmoraBase::ParseMoveText(const clsString& text, bool generate) {
    return FromStd(clsVelmoraCore::ParseMoveText(View(text), generate));
}

clsString clsVelmoraBase::MoveToText(const clsMove* move, bool longForm) const {
    return FromStd(clsVelmoraCore::MoveToText(move, longForm));
}

clsString clsVelmoraBase::RootMovesText() { return FromStd(clsVelmoraCore::RootMovesText()); }

}  // namespace trvChess
