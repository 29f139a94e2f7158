/*
 * Builds the two kinds of engine with their output attached, and shuts an engine down before
 * freeing it.
 */
#include "chess/app/engine_kinds.h"

#include "chess/engines/engine_velmora.h"
#include "chess/tivor/engine_tivor.h"

namespace trvChess {

clsEngineInterface* NewTivor(torvbase::clsTSafeOutput* output) {
    auto* e = new clsEngineTivor();
    // Without an output, the engine keeps whatever its constructor set.
    if (output)
        e->Output = output;
    return e;
}

clsEngineVelmora* NewVelmora(clsEngineShare* share, torvbase::clsTSafeOutput* output) {
    return new clsEngineVelmora(share, "Velmora", output, nullptr);
}

void DeleteEngine(clsEngineInterface* engine) {
    if (!engine)
        return;
    engine->Stop();
    engine->Cancel();
    delete engine;
}

}  // namespace trvChess
