// The dialogue with a driven UCI or XBoard engine: every line sent and every
// reply understood. Lines go out through SendLine, which only the external
// engine implements, so the dialogue does nothing on the built-in engines.
#include "chess/engines/engine_interface.h"

#include <algorithm>
#include <string_view>

#include "torvbase/text.h"

namespace trvChess {

using torvbase::clsString;
using torvbase::text::Decimal;
using torvbase::text::IsBlank;

namespace {

bool SameWord(const clsString& word, const char* text) {
    return word.ToLower() == text;
}

// The base time of an XBoard "level" command: whole minutes, or m:ss when
// the time is not a whole number of minutes. XBoard counts it in whole
// seconds, and engines refuse a base of 0 (HoiChess exits): a clock under
// one second is given as 0:01; "time" tells the engine what is left.
clsString LevelTime(std::int32_t milliseconds) {
    const std::int64_t seconds = std::max<std::int64_t>(1, milliseconds / 1000);
    clsString text = Decimal(seconds / 60);
    if (seconds % 60 != 0) {
        text += ":";
        text += clsString(static_cast<int>(seconds % 60), 2);
    }
    return text;
}

// The increment of an XBoard "level" command in seconds, its fraction as it
// is ("0.1", "2.25") and a whole number without one ("2").
clsString LevelIncrement(std::int32_t milliseconds) {
    const std::int32_t ms = milliseconds < 0 ? 0 : milliseconds;
    clsString text = Decimal(ms / 1000);
    const int fraction = ms % 1000;
    if (fraction != 0) {
        char digits[] = {static_cast<char>('0' + fraction / 100), static_cast<char>('0' + fraction / 10 % 10),
                         static_cast<char>('0' + fraction % 10), '\0'};
        for (int last = 2; digits[last] == '0'; --last) digits[last] = '\0';
        text += ".";
        text += digits;
    }
    return text;
}

// One name=value pair of an XBoard "feature" line, starting at pos. A value
// in double quotes runs to the closing quote and may hold blanks; the quotes
// are not part of it. False when only blanks are left.
bool NextFeature(const char* text, int length, int& pos, clsString& name, clsString& value) {
    while (pos < length && text[pos] == ' ') ++pos;
    if (pos >= length) return false;
    const int nameStart = pos;
    while (pos < length && text[pos] != '=' && text[pos] != ' ') ++pos;
    name.Assign(pos - nameStart, text + nameStart);
    value.Clear();
    if (pos >= length || text[pos] != '=') return true;
    ++pos;
    if (pos < length && text[pos] == '"') {
        const int valueStart = ++pos;
        while (pos < length && text[pos] != '"') ++pos;
        value.Assign(pos - valueStart, text + valueStart);
        if (pos < length) ++pos;
    } else {
        const int valueStart = pos;
        while (pos < length && text[pos] != ' ') ++pos;
        value.Assign(pos - valueStart, text + valueStart);
    }
    return true;
}

// Whether the driver honours an XBoard feature as the engine sets it. Some
// it meets at any value (it pings only when asked to, ends engines with
// "quit", starts each game with "new"); time and setboard it meets at 1 (it
// sends clocks and "setboard"); the features that ask for commands or a move
// form it does not use (SAN, "usermove", "name", analysis, ...) it meets
// only at 0. Any other feature, and a value it cannot meet, is rejected.
bool FeatureAccepted(std::string_view name, const clsString& value) {
    static constexpr std::string_view anyValue[] = {"done", "ping", "myname", "variants", "reuse",
                                                    "sigint", "sigterm", "draw", "debug"};
    static constexpr std::string_view whenOn[] = {"time", "setboard"};
    static constexpr std::string_view whenOff[] = {"san", "usermove", "name", "colors", "analyze",
                                                   "playother", "ics", "pause", "nps", "memory",
                                                   "smp", "exclude", "setscore", "highlight"};
    for (std::string_view n : anyValue)
        if (n == name) return true;
    for (std::string_view n : whenOn)
        if (n == name) return value.ToInt() != 0;
    for (std::string_view n : whenOff)
        if (n == name) return value.ToInt() == 0;
    return false;
}

// The move of an old-style XBoard move line, "<number>. ... <move>" (GNU
// Chess writes its moves so); empty for any other line.
clsString NumberedMove(const clsString& first, const clsString& rest) {
    const std::string_view number = torvbase::text::View(first);
    if (number.size() < 2 || number.back() != '.') return clsString();
    for (char c : number.substr(0, number.size() - 1))
        if (c < '0' || c > '9') return clsString();
    std::string_view tail = torvbase::text::View(rest);
    if (tail.substr(0, 3) != "..." || (tail.size() > 3 && !IsBlank(tail[3]))) return clsString();
    tail = torvbase::text::Trim(tail.substr(3));
    if (tail.empty()) return clsString();
    clsString move;
    move.Assign(static_cast<int>(tail.size()), tail.data());
    return move;
}

}  // namespace

void clsEngineInterface::SendInit() {
    if (Protocol == ProtocolXBoard) {
        // Ready only once the engine has sent "done=1" (and answered a ping when it uses ping).
        UsesPing = false;
        Ready = false;
        AwaitingFeatures = false;
        SendLine("xboard");
        SendLine("protover 2");
    } else {
        SendLine("uci");
    }
}

void clsEngineInterface::SendNewGame() {
    UciMoves.Clear();
    UciPosition.Clear();
    if (Protocol == ProtocolUci) {
        SendLine("ucinewgame");
        SendLine("position startpos");
        SendSync();
    } else {
        SendLine("new");
        SendLine("post");
        SendLine(clsString("level 0 ") + LevelTime(OwnTime) + " " + LevelIncrement(OwnIncrement));
        // An engine may still be setting up its new game when the first move
        // comes: with ping, it is ready once it has answered.
        SendSync();
    }
}

void clsEngineInterface::SendGo() {
    if (Protocol == ProtocolXBoard) {
        SendLine(clsString("time ") + Decimal(OwnTime / 10));
        SendLine(clsString("otim ") + Decimal(OpponentTime / 10));
        SendLine("go");
        return;
    }
    const bool white = Colour == White;
    const std::int32_t wtime = white ? OwnTime : OpponentTime;
    const std::int32_t btime = white ? OpponentTime : OwnTime;
    const std::int32_t winc = white ? OwnIncrement : OpponentIncrement;
    const std::int32_t binc = white ? OpponentIncrement : OwnIncrement;
    SendLine(clsString("go wtime ") + Decimal(wtime) + " btime " + Decimal(btime) + " winc " + Decimal(winc) +
             " binc " + Decimal(binc));
}

void clsEngineInterface::SendMove(const clsString& move, int side) {
    UciMoves += move;
    UciMoves += " ";
    if (side == Colour) return;
    if (Protocol == ProtocolXBoard) {
        SendLine(clsString("time ") + Decimal(OwnTime / 10));
        SendLine(clsString("otim ") + Decimal(OpponentTime / 10));
        SendLine(move);
    } else {
        clsString line = UciPosition.IsEmpty() ? clsString("position startpos")
                                               : clsString("position fen ") + UciPosition;
        if (!UciMoves.IsEmpty()) {
            line += " moves ";
            line += UciMoves;
        }
        SendLine(line);
        SendGo();
    }
}

void clsEngineInterface::SendQuit() {
    SendLine("quit");
    Ready = false;
}

void clsEngineInterface::SendSync() {
    Ready = false;
    if (Protocol == ProtocolXBoard) {
        if (UsesPing) {
            ++PingCounter;
            SendLine(clsString("ping ") + Decimal(PingCounter));
        } else {
            Ready = true;
        }
    } else {
        SendLine("isready");
    }
}

clsString clsEngineInterface::ParseReply(const clsString& line) {
    if (line.IsEmpty()) return clsString();
    // Words are separated by any run of blanks and TABs.
    const char* p = line.GetText();
    const int n = line.Length();
    int blank = 0;
    while (blank < n && !IsBlank(p[blank])) ++blank;
    int restAt = blank;
    while (restAt < n && IsBlank(p[restAt])) ++restAt;
    const clsString first = line.Left(blank);
    const clsString rest = restAt < n ? line.MidToEnd(restAt) : clsString();

    if (Protocol == ProtocolUci) {
        if (SameWord(first, "readyok") || SameWord(first, "uciok")) {
            Ready = true;
        } else if (SameWord(first, "bestmove")) {
            return clsString("move ") + rest;
        }
        return clsString();
    }

    if (SameWord(first, "pong")) {
        // Only the answer to the last ping sent counts.
        Ready = PingCounter > 0 && !rest.IsEmpty() && rest.ToInt() == PingCounter;
        return clsString();
    }
    // The move as sent: its case tells a piece letter from a file in SAN.
    if (SameWord(first, "move")) return clsString("move ") + rest;
    if (SameWord(first, "resign")) return clsString("resign");
    if (SameWord(first, "feature")) {
        // Every feature is answered, accepted or rejected: an engine may wait
        // for the answer before it sends the next. "done=1" makes the engine
        // ready; with ping it is ready only after the answer to the ping that
        // follows. "done=0" asks for a longer wait until "done=1".
        const char* text = rest.GetText();
        const int length = rest.Length();
        int pos = 0;
        clsString name, value;
        while (NextFeature(text, length, pos, name, value)) {
            Options.Set(name, value, false);
            if (SameWord(name, "done")) {
                Ready = value.ToInt() != 0;
                AwaitingFeatures = !Ready;
            } else if (SameWord(name, "ping")) {
                UsesPing = value.ToInt() != 0;
            }
            if (!name.IsEmpty())
                SendLine(clsString(FeatureAccepted(torvbase::text::View(name), value) ? "accepted " : "rejected ") +
                         name);
        }
        if (UsesPing && Ready) SendSync();
        return clsString();
    }
    if (const clsString move = NumberedMove(first, rest); !move.IsEmpty()) return clsString("move ") + move;
    const char* t = first.GetText();
    if (first.Length() >= 2 && torvbase::ascii::IsDigit(t[0]) && (t[1] == '-' || t[1] == '/'))
        return clsString("result ") + first;
    return clsString();
}

}  // namespace trvChess
