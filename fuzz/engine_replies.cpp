// Reply lines of a driven UCI or XBoard engine, as a peer program may send
// anything. The first byte picks the protocol; every further line goes
// through the reply parser, whose answer must stay in its vocabulary.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "chess/engines/engine_external.h"

namespace {

// Lines to the engine are dropped: no child, no pause.
class Silent : public trvChess::clsExternalEngine {
public:
    Silent() : clsExternalEngine(torvbase::clsString("fuzz"), nullptr) {}
    void SendLine(const torvbase::clsString&) override { ++sent; }
    long sent = 0;
};

Silent& Engine() {
    static Silent* engine = new Silent;  // kept to the end: its stop would pause
    return *engine;
}

bool StartsWith(const torvbase::clsString& s, const char* prefix) {
    const int n = static_cast<int>(std::strlen(prefix));
    return s.Length() >= n && std::memcmp(s.GetText(), prefix, static_cast<size_t>(n)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Silent& e = Engine();
    e.Protocol = (data[0] & 1) ? trvChess::clsEngineInterface::ProtocolUci
                               : trvChess::clsEngineInterface::ProtocolXBoard;
    e.Options.Clear(true);
    e.SendInit();
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t n = size - 1;
    size_t start = 0;
    for (size_t i = 0; i <= n; ++i) {
        if (i < n && text[i] != '\n') continue;
        torvbase::clsString line;
        line.Assign(static_cast<int>(i - start), text + start);
        const torvbase::clsString reply = e.ParseReply(line);
        const bool known = reply.IsEmpty() || StartsWith(reply, "move ") ||
                           (StartsWith(reply, "result ") && e.Protocol == trvChess::clsEngineInterface::ProtocolXBoard);
        if (!known) std::abort();
        start = i + 1;
    }
    return 0;
}
