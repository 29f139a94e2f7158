/*
 * Turns a parsed tournament document into a clsTourneySettings. ReadTourneyFile fails only when
 * there is no tourney element; other missing parts keep defaults, and whether the engines suffice
 * for a tournament is left to the caller. The small helpers accept missing nodes or attributes
 * where the file may omit them, and SafeFileName makes the tournament's name usable in file names.
 */
#include "chess/games/tourney_file.h"

#include "torvbase/text.h"
#include "torvbase/xml/clsxml.h"

namespace trvChess {

using torvbase::clsString;
using torvbase::clsXML;

namespace {

bool IsElement(const clsXML* node) {
    return node && (node->Kind == clsXML::kElement || node->Kind == clsXML::kEmptyElement ||
                    node->Kind == clsXML::kTextElement);
}

// Text of the first element of that name at or below the node; null when
// there is none.
const clsXML* Find(clsXML* node, const char* path) {
    return node ? node->FindPath(path, clsString(), clsString()) : nullptr;
}

// A missing element and an empty one both give an empty string, so callers apply the same default
// to both.
clsString TextOf(clsXML* node, const char* path) {
    const clsXML* found = Find(node, path);
    return found ? found->Text : clsString();
}

bool HasAttribute(const clsXML* node, const char* name) {
    return node->Attributes.IndexOfString(name) >= 0;
}

// Numbers of the file: the leading decimal integer, held within 32 bits.
int LeadingInt(const clsString& text) {
    return torvbase::text::LeadingInt32(torvbase::text::View(text));
}

// The default is for an absent attribute only; one that is present but empty is still read as a
// number.
int AttributeInt(const clsXML* node, const char* name, int missing) {
    return HasAttribute(node, name) ? LeadingInt(node->GetAttribute(name)) : missing;
}

}  // namespace

// Separators, colons and control characters become "_", and two dots in a row become a single "_":
// "a/b..c" gives "a_b_c", and ".x" gives "_x". The unsigned cast keeps bytes of 128 and above, as
// in UTF-8 text, from counting as control characters.
clsString SafeFileName(const clsString& name) {
    std::string s;
    const char* p = name.GetText();
    for (int i = 0; i < name.Length(); ++i) {
        const char c = p[i];
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 32 || c == 127)
            s.push_back('_');
        else if (c == '.' && !s.empty() && s.back() == '.')
            s.back() = '_';  // no ".." is left
        else
            s.push_back(c);
    }
    if (!s.empty() && s.front() == '.') s.front() = '_';  // no hidden file
    clsString out;
    out.Assign(static_cast<int>(s.size()), s.data());
    return out;
}

bool ReadTourneyFile(clsXML& document, clsTourneySettings& out, const clsString& filePath) {
    // Clears what an earlier read left, as the engine and header lists are only appended to.
    out = clsTourneySettings();
    clsXML* tourney = document.FindPath("tourney", clsString(), clsString());
    if (!tourney) return false;
    out.HasTourney = true;
    out.Name = tourney->GetAttribute("name");
    // Only SafeName falls back to the file's base name, then to "tourney"; Name stays empty.
    out.SafeName = SafeFileName(out.Name.IsEmpty() ? filePath.ExtractFileName(false, false) : out.Name);
    if (out.SafeName.IsEmpty()) out.SafeName = "tourney";
    const clsString type = tourney->GetAttribute("type");
    // An unknown or missing type means round robin.
    out.Type = type == "gauntlet" ? TourneyGauntlet : type == "learning" ? TourneyLearning
                                                                         : TourneyRoundRobin;

    clsXML* options = tourney->FindPath("options", clsString(), clsString());
    if (options) {
        out.Echo = TextOf(options, "echo") == "true";
        const clsString rounds = TextOf(options, "rounds");
        out.Rounds = rounds.IsEmpty() ? 1 : LeadingInt(rounds);
        out.LogFolder = TextOf(options, "logfolder");
        if (!out.LogFolder.IsEmpty())
            out.LogPath = clsString::CombinePath(out.LogFolder, out.SafeName) + ".log";
        if (const clsXML* clock = Find(tourney, "clock")) {
            out.Clock.MovesPerControl = AttributeInt(clock, "moves_per_second", 0);
            // A clock element without game_ms gives 300000 ms, five minutes.
            out.Clock.GameMs = AttributeInt(clock, "game_ms", 300000);
            out.Clock.IncrementMs = AttributeInt(clock, "increment_ms", 0);
        }
        const clsString threads = TextOf(options, "threads");
        out.Threads = threads.IsEmpty() ? 1 : LeadingInt(threads);
        // At least one game must be allowed to run, or no round could progress.
        if (out.Threads < 1) out.Threads = 1;
    }

    if (clsXML* header = tourney->FindPath("pgn/header", clsString(), clsString())) {
        for (int i = 0; i < header->ChildCount(); ++i) {
            const clsXML* tag = header->ChildAt(i);
            if (!IsElement(tag) || tag->Text.IsEmpty() || tag->Name.IsEmpty()) continue;
            if (tag->Name.CompareText("torv", torvbase::CompareStartsWith) != 0) continue;
            out.Header.push_back({tag->Name, tag->Text});
        }
    }

    clsXML* engines = document.FindPath("tourney/engines", clsString(), clsString());
    // Still a success: Engines stays empty, and HasGames refuses the run with its own message.
    if (!engines) return true;
    out.HasEngines = true;
    torvbase::clsXMLCollection list;
    engines->FindAll("engine", list);
    for (int k = 0; k < list.Count; ++k) {
        clsXML* e = list.GetAt(k);
        if (!e) continue;
        clsTourneyEngine engine;
        // Counts inactive engines too, so the number matches the engine's place in the file.
        engine.Number = k + 1;
        engine.ActiveText = e->GetAttribute("active");
        engine.Active = engine.ActiveText == "true";
        engine.Name = e->GetAttribute("name");
        engine.Protocol = e->GetAttribute("protocol");
        engine.Parameters = TextOf(e, "parameters");
        engine.FileName = TextOf(e, "filename");
        engine.FileName.Unquote('\0');
        out.Engines.push_back(engine);
    }
    return true;
}

}  // namespace trvChess
