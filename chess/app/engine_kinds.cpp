// Construction of the two engine kinds, and what the front end needs of the
// own engine alone: souls, book files, game state and position key.
#include "chess/app/engine_bridge.h"
#include "chess/engines/bitboards/tables.h"
#include "chess/engines/engine_velmora.h"
#include "chess/tivor/engine_tivor.h"
#include "torvbase/clsstring.h"

namespace trvChess::engine {

clsEngineInterface* MakeTivor(torvbase::clsTSafeOutput* output)
{
    auto* e = new clsEngineTivor();
    if (output)
        e->Output = output;
    return e;
}

clsEngineVelmora* MakeVelmora(clsEngineShare* share, torvbase::clsTSafeOutput* output)
{
    return new clsEngineVelmora(share, torvbase::clsString("Velmora"), output, nullptr);
}

clsEngineInterface* AsInterface(clsEngineVelmora* engine) { return engine; }
clsEngineVelmora* AsVelmora(clsEngineInterface* engine) { return dynamic_cast<clsEngineVelmora*>(engine); }

void Delete(clsEngineInterface* engine)
{
    if (!engine)
        return;
    engine->Stop();
    engine->Cancel();
    delete engine;
}

bool ReloadBook(clsBook& book, const std::string& file, int limit) { return book.ReloadFromFile(Cls(file), limit); }
bool LoadBook(clsBook& book, const std::string& file, int limit) { return book.LoadFromFile(Cls(file), limit); }
bool SaveBook(clsBook& book, const std::string& file, int limit) { return book.SaveToFile(Cls(file), limit); }

size_t AddGameToBook(clsBook& book, clsEngineInterface& e, const std::string& moves, int white, int black)
{
    int n = book.AddGame(&e, Cls(moves), white, black);
    return n < 0 ? 0 : static_cast<size_t>(n);
}

void LoadSoul(clsEngineVelmora& e, const std::string& name) { e.LoadSoul(Cls(name)); }
void ParseSoul(clsEngineVelmora& e, const std::string& line) { e.ParseSoul(Cls(line)); }
std::string SoulName(clsEngineVelmora& e) { return Std(e.SoulName); }
unsigned GameState(clsEngineVelmora& e) { return static_cast<unsigned>(e.GameState()); }
uint64_t ZobristKey(clsEngineVelmora& e) { return e.Board.ComputeZobristKey(); }
bool PopCountEnabled() { return trvChess::PopCountEnabled; }

}  // namespace trvChess::engine
