// The two engine kinds the front end builds, and how it ends one.
#pragma once

namespace torvbase {
class clsTSafeOutput;
}

namespace trvChess {

class clsEngineInterface;
class clsEngineShare;
class clsEngineVelmora;

clsEngineInterface* NewTivor(torvbase::clsTSafeOutput* output);
// The own engine, named "Velmora"; share may be null (no shared table).
clsEngineVelmora* NewVelmora(clsEngineShare* share, torvbase::clsTSafeOutput* output);
// Stops the engine's search and thread, then deletes it; null is allowed.
void DeleteEngine(clsEngineInterface* engine);

}  // namespace trvChess
