/*
 * Supplies the behaviour engines share: starting the thread, converting squares and moves to and
 * from text, storing clocks, showing the board, running perft test files and writing messages.
 * Much of it rests on virtual operations of the derived engine: PlayMoveText ends in PlayMove, the
 * board display starts from GetPositionText, and RunPerftFile calls SetPositionText and then Perft
 * for each test line. Messages pass through EngineMessage, which adds the protocol's prefix, to
 * WriteLine. Squares are one-bit masks with h1 as bit 0, a1 as bit 7 and a8 as bit 63.
 */
#include "chess/engines/engine_interface.h"

#include <cstdio>
#include <string_view>

#include "chess/engines/bitboards/tables.h"
#include "torvbase/clscstrings.h"
#include "torvbase/clstsafeoutput.h"
#include "torvbase/platform/clock.h"
#include "torvbase/platform/filesystem.h"
#include "torvbase/text.h"

namespace trvChess {

using torvbase::clsString;

clsEngineInterface::clsEngineInterface(const clsString& name, torvbase::clsTSafeOutput* output,
                                       clsTourneyGame* owner)
    : clsThread(clsString()), Output(output), OwnerGame(owner), Name(name) {}

clsEngineInterface::~clsEngineInterface() = default;

bool clsEngineInterface::StartEngine() {
    // Cleared before Start, because a thread that ends quickly may set the flag itself, and
    // clearing it afterwards would lose that.
    Stopped.store(false);
    if (Start()) return true;
    NoteThreadFailure();
    Stopped.store(true);  // nothing runs
    return false;
}

void clsEngineInterface::NoteThreadFailure() {
    if (!startFailure_.IsEmpty()) return;
    const std::string why = StartError();
    // The fallback text matters: an empty StartFailureReason means that nothing failed.
    startFailure_ = why.empty() ? clsString("no thread could be started") : torvbase::text::ToCls(why);
}

bool clsEngineInterface::Stop() {
    // Only asks for the stop; this base version does not wait for the thread to end.
    RequestStop();
    return true;
}

clsString clsEngineInterface::Statistics(int) { return clsString(); }

bool clsEngineInterface::SetOption(const clsString& name, const clsString& value) {
    Options.Set(name, value);
    return true;
}

// Finds the lowest set byte for the rank, then the lowest set bit in it for the file. For e4, bit
// 27, byte 3 gives '4' and bit 3 gives 'h' - 3 = 'e'. An empty mask runs both searches to 7 and so
// reads as a8. No terminator is written.
void clsEngineInterface::SquareToChars(u64 square, char* buffer) {
    if (!buffer) return;
    int byte = 0;
    while (byte < 7 && !((square >> (8 * byte)) & 0xFF)) ++byte;
    const unsigned bits = static_cast<unsigned>((square >> (8 * byte)) & 0xFF);
    int bit = 0;
    while (bit < 7 && !((bits >> bit) & 1)) ++bit;
    buffer[0] = static_cast<char>('h' - bit);
    buffer[1] = static_cast<char>('1' + byte);
}

clsString clsEngineInterface::SquareToText(u64 square) {
    char chars[3] = {0, 0, 0};
    SquareToChars(square, chars);
    clsString out;
    out.Assign(2, chars);
    return out;
}

clsEngineInterface::u64 clsEngineInterface::TextToSquare(const char* text) {
    if (!text) return 0;
    // The subtraction is unsigned, so a character below 'a' wraps to a huge value and the single
    // test against 7 rejects both sides of the range. An empty text returns here, before its
    // second character is read.
    const unsigned f = static_cast<unsigned>(static_cast<unsigned char>(text[0])) - 'a';
    if (f > 7) return 0;
    const unsigned r = static_cast<unsigned>(static_cast<unsigned char>(text[1])) - '1';
    if (r > 7) return 0;
    // Files count down from h within a rank: e4 has f = 4 and r = 3, giving bit 8 * 3 + 3 = 27.
    return u64{1} << (8 * r + (7 - f));
}

bool clsEngineInterface::PlayMoveText(const clsString& move) {
    // Read only within the text: a short text gives empty squares, never a read past its end.
    const int len = move.Length();
    const char* t = move.GetText();
    char from[2] = {0, 0}, to[2] = {0, 0};
    for (int i = 0; i < 2 && i < len; ++i) from[i] = t[i];
    for (int i = 0; i < 2 && i + 2 < len; ++i) to[i] = t[i + 2];
    char promotion = 0;
    // Both "e7e8q" and "e7e8=q" yield 'q', while "e7e8=" yields 0, meaning no promotion. Squares
    // that could not be read reach PlayMove as 0, so judging them is left to the engine.
    if (len >= 5) {
        promotion = t[4];
        if (promotion == '=') promotion = len >= 6 ? t[5] : 0;
    }
    const char fromText[3] = {from[0], from[1], 0};
    const char toText[3] = {to[0], to[1], 0};
    return PlayMove(TextToSquare(fromText), TextToSquare(toText), promotion);
}

clsString clsEngineInterface::BoardText() {
    const clsString fen = GetPositionText();
    clsString out;
    const char* t = fen.GetText();
    // Only the board field is used, up to the first blank. A digit becomes that many dashes, so
    // the rank "4P3" is shown as "----P---".
    for (int i = 0; t && i < fen.Length() && t[i] != ' '; ++i) {
        const char c = t[i];
        if (c >= '1' && c <= '8')
            out += clsString('-', c - '0');
        else if (c == '/')
            out += "\r\n";
        else
            out += clsString(c);
    }
    return out;
}

void clsEngineInterface::ShowBoard() {
    const clsString board = BoardText();
    int pos = 0;
    const int len = board.Length();
    // The test is <= so that the last row, which has no LF after it, is still sent; an empty board
    // gives one empty message.
    while (pos <= len) {
        int end = board.IndexOf('\n', pos);
        if (end < 0) end = len;
        clsString piece = board.Mid(pos, end - pos);
        while (piece.Length() > 0 && piece.GetText()[piece.Length() - 1] == '\r') piece.CutRight(1);
        EngineMessage(piece);
        pos = end + 1;
    }
    // The side to move as the position text has it: not every engine answers
    // IsWhiteToMove from its board.
    const clsString fen = GetPositionText();
    const std::string_view text = torvbase::text::View(fen);
    const std::size_t blank = text.find(' ');
    // Anything but a 'b' after the first blank counts as white, including a text without a blank.
    const bool black = blank != std::string_view::npos && blank + 1 < text.size() && text[blank + 1] == 'b';
    clsString side(black ? "black" : "white");
    side += " [";
    side += fen;
    side += "]";
    EngineMessage(side);
    EngineMessage(clsString());
}

// The slots name colours but the fields are own and opponent, so Colour must be set first;
// changing it later does not swap the stored values. For a black engine, ClockWhiteTime lands in
// OpponentTime. Unknown slots are ignored.
void clsEngineInterface::SetClock(int which, int ms) {
    const bool white = Colour == White;
    switch (which) {
        case ClockWhiteTime: (white ? OwnTime : OpponentTime) = ms; break;
        case ClockBlackTime: (white ? OpponentTime : OwnTime) = ms; break;
        case ClockWhiteIncrement: (white ? OwnIncrement : OpponentIncrement) = ms; break;
        case ClockBlackIncrement: (white ? OpponentIncrement : OwnIncrement) = ms; break;
        case ClockMoveTime: MoveTime = ms; break;
        default: break;
    }
}

bool clsEngineInterface::PopCountInUse() { return PopCountEnabled; }

clsString clsEngineInterface::PerftResultFileName(const clsString& fileName) {
    // Only a "." in the last path component starts an extension.
    const char* t = fileName.GetText();
    const int len = fileName.Length();
    int cut = len;
    // Searches backwards and stops at a separator: "perft.epd" gives "perft.out.txt", but
    // "dir.v1/tests" keeps its dot and gives "dir.v1/tests.out.txt".
    for (int i = len - 1; t && i >= 0; --i) {
        if (t[i] == '/' || t[i] == '\\') break;
        if (t[i] == '.') {
            cut = i;
            break;
        }
    }
    clsString out = fileName.Left(cut);
    out += ".out.txt";
    return out;
}

// Works through the test lines and can resume a run that was broken off, taking the number of
// lines in the result file as the number of tests done. The test file must therefore keep its
// order between runs. With an empty file name it runs the current position once and stores no
// result.
bool clsEngineInterface::RunPerftFile(const clsString& fileName, int depth, bool divide) {
    torvbase::clsCStrings lines;
    clsString resultFile;
    if (fileName.IsEmpty()) {
        lines.Add(GetPositionText());
    } else {
        lines.LoadLines(fileName);
        resultFile = PerftResultFileName(fileName);
    }

    // Also the index of the first test to run: three LFs in the result file skip indexes 0 to 2,
    // and the run continues with the line shown as 4. If all are done, the loop does not start.
    int done = 0;
    if (!resultFile.IsEmpty()) {
        clsString previous;
        if (previous.LoadFromFile(resultFile) > 0) {
            const char* t = previous.GetText();
            for (int i = 0; i < previous.Length(); ++i)
                if (t[i] == '\n') ++done;
        }
        clsString note("starting perft from perft line ");
        note += clsString(done);
        WriteLine(note);
    }

    const int count = lines.Count;
    for (int i = done; i < count; ++i) {
        const clsString line = lines.GetAt(i);
        clsString head(i + 1);
        head += "/";
        head += clsString(count);
        head += "\t";
        head += line;
        WriteLine(head);

        // In "<fen>,20,400,8902" the position ends at the first comma and the expected count is
        // 8902, after the last. The columns between are not used, so depth has to match the last
        // one.
        const int firstComma = line.IndexOf(',');
        const clsString position = firstComma < 0 ? line : line.Left(firstComma);
        const clsString expectedText = line.AfterLastChar(',');
        const std::uint64_t expected = (firstComma < 0 ? line : expectedText).ToUInt64();

        SetPositionText(position);
        const std::int64_t start = torvbase::platform::ProcessClockMs();
        const std::uint64_t nodes = Perft(depth, divide);
        std::int64_t ms = torvbase::platform::ProcessClockMs() - start;
        // Keeps the division for NPS away from zero on very short runs. For example, 8902 nodes in
        // 4 ms give 2225500.
        if (ms < 1) ms = 1;

        clsString result = position;
        // A count of 0 leaves out time, speed and status, but the position is still written and
        // counts as done on the next run.
        if (nodes != 0) {
            clsString number;
            result += "\t[TIME_MS=";
            result += number.FromUInt64(static_cast<std::uint64_t>(ms));
            result += "]\t[NPS=";
            result += number.FromUInt64(nodes * 1000 / static_cast<std::uint64_t>(ms));
            result += "]\t[STATUS=";
            // An expected count of 0 means there is nothing to compare with, so the status is OK.
            result += (expected == 0 || expected == nodes) ? "OK" : "ERROR";
            result += "]";
        }
        // Each test must add exactly one LF, since the resume count relies on it.
        result += "\r\n";
        if (!resultFile.IsEmpty()) {
            // Opened for appending and closed again for every test, so finished results survive a
            // run that is broken off. If the file cannot be opened, the run goes on without
            // storing the result.
            if (std::FILE* f = torvbase::platform::OpenFile(resultFile.GetText(), "ab+")) {
                std::fwrite(result.GetText(), 1, static_cast<size_t>(result.Length()), f);
                std::fclose(f);
            }
        }
    }
    return false;
}

// Engine output: every line of an engine goes to its output writer.
void clsEngineInterface::WriteLine(const clsString& line) {
    if (Output) Output->Write(line, true);
}

void clsEngineInterface::EngineMessage(const clsString& text) {
    clsString line(Protocol == ProtocolUci ? "info string " : "# ");
    line += text;
    WriteLine(line);
}

void clsEngineInterface::TraceLine(const clsString& text) {
    // An engine with an owning game never traces to the output; while GameLog is not set, its
    // trace text is dropped.
    if (OwnerGame) {
        if (GameLog) GameLog(OwnerGame, Colour, text);
        return;
    }
    clsString line(" =====>\t");
    line += Name;
    line += ":\t";
    line += text;
    EngineMessage(line);
}

}  // namespace trvChess
