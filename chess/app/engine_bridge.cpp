// The engine-interface calls of the front end, with std::string texts.
#include "chess/app/engine_bridge.h"

#include "chess/engines/engine_interface.h"
#include "torvbase/clsstring.h"

namespace trvChess::engine {

// An empty text skips Assign and gives a default-constructed string. Otherwise the length is
// passed along with the pointer, so the text is not measured by its terminator.
torvbase::clsString Cls(const std::string& s)
{
    torvbase::clsString out;
    if (!s.empty())
        out.Assign(static_cast<int>(s.size()), s.data());
    return out;
}

// A null text pointer becomes an empty std::string, because building one from null is undefined.
// The size comes from Length(), so a zero byte inside the text does not cut it short.
std::string Std(const torvbase::clsString& s)
{
    return s.GetText() ? std::string(s.GetText(), static_cast<size_t>(s.Length())) : std::string();
}

bool IsRunning(clsEngineInterface& e) { return e.IsRunning(); }
bool Start(clsEngineInterface& e) { return e.StartEngine(); }
bool Stop(clsEngineInterface& e) { return e.Stop(); }
void RequestStop(clsEngineInterface& e) { e.RequestStop(); }
void Join(clsEngineInterface& e) { e.Join(); }
void Cancel(clsEngineInterface& e) { e.Cancel(); }

int Protocol(const clsEngineInterface& e) { return e.Protocol; }
void SetProtocol(clsEngineInterface& e, int protocol) { e.Protocol = protocol; }
// Depth is read straight from the field but set through the engine's own SetDepth, unlike
// Protocol, which is plain field access both ways.
int DepthField(const clsEngineInterface& e) { return e.Depth; }
void SetDepth(clsEngineInterface& e, int depth) { e.SetDepth(depth); }
void SetNodes(clsEngineInterface& e, int nodes) { e.SetNodes(nodes); }
void SetMate(clsEngineInterface& e, int moves) { e.SetMate(moves); }
int FullMoveNumber(const clsEngineInterface& e) { return e.FullMoveNumber; }
void SetFullMoveNumber(clsEngineInterface& e, int number) { e.FullMoveNumber = number; }
void SetVerbose(clsEngineInterface& e, bool verbose) { e.Verbose = verbose; }
void SetDebug(clsEngineInterface& e, bool debug) { e.SetDebug(debug); }
void SetClock(clsEngineInterface& e, int which, int ms) { e.SetClock(which, ms); }
void SetColour(clsEngineInterface& e, int colour) { e.Colour = colour; }

std::string EpdOperation(const clsEngineInterface& e, std::string_view name)
{
    // The name is copied into a std::string first, since Cls takes no string_view.
    return Std(e.EpdOperations.Get(Cls(std::string(name))));
}

std::string Name(const clsEngineInterface& e) { return Std(e.GetName()); }
void Message(clsEngineInterface& e, const std::string& text) { e.EngineMessage(Cls(text)); }
bool SetPositionText(clsEngineInterface& e, const std::string& fen) { return e.SetPositionText(Cls(fen)); }
std::string PositionText(clsEngineInterface& e) { return Std(e.GetPositionText()); }
bool PlayMoveText(clsEngineInterface& e, const std::string& move) { return e.PlayMoveText(Cls(move)); }

std::string BestMove(clsEngineInterface& e, bool markTaken)
{
    int score = 0;
    // GetBestMove needs a score variable to be called; its value is dropped here and only the move
    // text goes back.
    return Std(e.GetBestMove(markTaken, score));
}

std::string InfoLine(clsEngineInterface& e) { return Std(e.GetInfoLine()); }
std::string Statistics(clsEngineInterface& e, int ms) { return Std(e.Statistics(ms)); }
std::string ParseMoveText(clsEngineInterface& e, const std::string& move)
{
    // An empty move is answered without asking the engine's parser.
    if (move.empty())
        return std::string();
    return Std(e.ParseMoveText(Cls(move)));
}
bool SetOption(clsEngineInterface& e, const std::string& name, const std::string& value)
{
    return e.SetOption(Cls(name), Cls(value));
}
void ShowBoard(clsEngineInterface& e) { e.ShowBoard(); }
void ListMoves(clsEngineInterface& e) { e.ListMoves(); }
uint64_t Perft(clsEngineInterface& e, int depth, bool divide) { return e.Perft(depth, divide); }
bool IsWhiteToMove(clsEngineInterface& e) { return e.IsWhiteToMove(); }

// Takes the last entry of the collected list as the best one, so it relies on CollectBookEntries
// putting the best move at the end: with three entries, Items[2] is returned.
std::string BestBookMove(clsEngineInterface& e, int* count)
{
    torvbase::clsPCollection<clsBookEntryExt> list;
    list.OwnsItems = true;
    int n = e.CollectBookEntries(list, true);
    // Stored before the early return, so the caller learns the count even when no move comes back.
    // The pointer may be null.
    if (count)
        *count = n;
    // The list is checked as well as the returned count, because an empty list would make the
    // index below -1.
    if (n <= 0 || list.GetCount() == 0)
        return std::string();
    const clsBookEntryExt* best = list.Items[list.GetCount() - 1];
    // The text is copied into the result while the local list still exists, so nothing returned
    // points into it.
    return best ? Std(best->Text) : std::string();
}

bool ListBookEntries(clsEngineInterface& e) { return e.ListBookEntries(); }
// Hands out the engine's own book, not a copy: changes made through the reference reach the
// engine, and it must not be given to DeleteBook.
clsBook& EngineBook(clsEngineInterface& e) { return e.Book; }
// The caller owns the book and ends it with DeleteBook, which also accepts null.
clsBook* NewBook() { return new clsBook(); }
void DeleteBook(clsBook* book) { delete book; }
size_t BookCount(const clsBook& book) { return static_cast<size_t>(book.GetCount()); }
clsBook* MergeBooks(clsBook& a, clsBook& b) { return a.MergeWith(b); }

std::string SoulText(clsEngineInterface& e) { return Std(e.SoulText()); }

}  // namespace trvChess::engine
