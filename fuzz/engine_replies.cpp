// Reply lines of a driven UCI or XBoard engine, as a peer program may send
// anything. The first byte picks the protocol; every further line goes
// through the reply parser, whose answer must stay in its vocabulary, and
// every move it reads goes to the referee's move reader on a fixed position
// (castling both ways, an en-passant capture, promotions with and without a
// capture): what it accepts must be a legal move in coordinates.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "chess/engines/engine_external.h"
#include "chess/engines/engine_velmora.h"
#include "chess/games/referee_move.h"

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

constexpr char Position[] = "r3k2r/1P3ppp/8/3pP3/8/8/P4PPP/R3K2R w KQkq d6 0 1";

trvChess::clsEngineVelmora& Board() {
    static auto* board = [] {
        auto* b = new trvChess::clsEngineVelmora(nullptr, torvbase::clsString("referee"), nullptr, nullptr, false);
        b->SetPositionText(torvbase::clsString(Position));
        return b;
    }();
    return *board;
}

// The referee's reading of a move reply's first word.
void Referee(const torvbase::clsString& reply) {
    const char* p = reply.GetText() + 5;
    const char* end = reply.GetText() + reply.Length();
    const char* stop = p;
    while (stop < end && *stop != ' ' && *stop != '\t') ++stop;
    trvChess::clsEngineVelmora& board = Board();
    const std::string move = trvChess::RefereeMove(board, std::string_view(p, static_cast<size_t>(stop - p)));
    if (move.empty()) return;
    if (move.size() != 4 && move.size() != 5) std::abort();
    if (!board.PlayMoveText(torvbase::clsString(move.c_str()))) std::abort();
    board.SetPositionText(torvbase::clsString(Position));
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
        if (StartsWith(reply, "move ")) Referee(reply);
        start = i + 1;
    }
    return 0;
}
