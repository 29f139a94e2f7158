// The front end's view of an engine: every call that the application makes
// on the engine interface, with plain std::string texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvbase {
class clsString;
class clsTSafeOutput;
}

namespace trvChess {

class clsEngineInterface;
class clsEngineShare;
class clsEngineVelmora;
class clsBook;

namespace engine {

// Text conversion between the base library's string and std::string.
torvbase::clsString Cls(const std::string& s);
std::string Std(const torvbase::clsString& s);

// Construction of the two engine kinds.
clsEngineInterface* MakeTivor(torvbase::clsTSafeOutput* output);
clsEngineVelmora* MakeVelmora(clsEngineShare* share, torvbase::clsTSafeOutput* output);
clsEngineInterface* AsInterface(clsEngineVelmora* engine);
// The own engine behind an interface, or null for any other kind.
clsEngineVelmora* AsVelmora(clsEngineInterface* engine);
void Delete(clsEngineInterface* engine);

// Thread of the engine.
bool IsRunning(clsEngineInterface& e);
bool Start(clsEngineInterface& e);  // StartEngine: clears the stop flag, starts the thread
bool Stop(clsEngineInterface& e);
void RequestStop(clsEngineInterface& e);
void Join(clsEngineInterface& e);
void Cancel(clsEngineInterface& e);

// Interface fields.
int Protocol(const clsEngineInterface& e);
void SetProtocol(clsEngineInterface& e, int protocol);
int DepthField(const clsEngineInterface& e);
void SetDepth(clsEngineInterface& e, int depth);
void SetNodes(clsEngineInterface& e, int nodes);
void SetMate(clsEngineInterface& e, int moves);
int FullMoveNumber(const clsEngineInterface& e);
void SetFullMoveNumber(clsEngineInterface& e, int number);
void SetVerbose(clsEngineInterface& e, bool verbose);
void SetDebug(clsEngineInterface& e, bool debug);
void SetClock(clsEngineInterface& e, int which, int ms);
void SetColour(clsEngineInterface& e, int colour);
std::string EpdOperation(const clsEngineInterface& e, std::string_view name);

// Texts.
std::string Name(const clsEngineInterface& e);
void Message(clsEngineInterface& e, const std::string& text);
bool SetPositionText(clsEngineInterface& e, const std::string& fen);
std::string PositionText(clsEngineInterface& e);
bool PlayMoveText(clsEngineInterface& e, const std::string& move);
std::string BestMove(clsEngineInterface& e, bool markTaken);
std::string InfoLine(clsEngineInterface& e);
std::string Statistics(clsEngineInterface& e, int ms);
std::string ParseMoveText(clsEngineInterface& e, const std::string& move);
bool SetOption(clsEngineInterface& e, const std::string& name, const std::string& value);
void ShowBoard(clsEngineInterface& e);
void ListMoves(clsEngineInterface& e);
uint64_t Perft(clsEngineInterface& e, int depth, bool divide);
bool IsWhiteToMove(clsEngineInterface& e);

// Book of the engine.
// Best book move of the current position (by score), or empty.
std::string BestBookMove(clsEngineInterface& e, int* count);
bool ListBookEntries(clsEngineInterface& e);
clsBook& EngineBook(clsEngineInterface& e);
clsBook* NewBook();
void DeleteBook(clsBook* book);
bool ReloadBook(clsBook& book, const std::string& file, int limit);
bool LoadBook(clsBook& book, const std::string& file, int limit);
bool SaveBook(clsBook& book, const std::string& file, int limit);
size_t BookCount(const clsBook& book);
clsBook* MergeBooks(clsBook& a, clsBook& b);  // a new book, null on failure
// Counts one game (moves separated by blanks) in the book; its entry count after.
size_t AddGameToBook(clsBook& book, clsEngineInterface& e, const std::string& moves, int white, int black);

// Souls of the own engine.
void LoadSoul(clsEngineVelmora& e, const std::string& name);
void ParseSoul(clsEngineVelmora& e, const std::string& line);
std::string SoulName(clsEngineVelmora& e);
std::string SoulText(clsEngineInterface& e);

// Game state of the own engine (result flags) and its position key.
unsigned GameState(clsEngineVelmora& e);
uint64_t ZobristKey(clsEngineVelmora& e);

// Population count in use.
bool PopCountEnabled();

}  // namespace engine

// The console writer and the standard-input reader.
namespace console {
torvbase::clsTSafeOutput* Writer();  // the shared console writer
void Write(torvbase::clsTSafeOutput* out, const std::string& text, bool newline);
void StartReader();
void CancelReader();
bool ReaderRunning();
std::string ReadLine();  // next queued line, empty when none
// Text of a whole file, or empty; false when it cannot be read.
bool LoadFile(const std::string& path, std::string& text);
bool AppendToFile(const std::string& path, const std::string& text);
// Full paths of the files of a folder whose names end in the extension
// (ignoring case), in listing order.
std::vector<std::string> ListFolder(const std::string& folder, const std::string& extension);
}  // namespace console
}  // namespace trvChess
