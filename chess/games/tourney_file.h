#pragma once
// The tournament file: an XML document with one "tourney" element that names
// the tournament, its options (rounds, echo, log folder, clock, threads), its
// engines and extra PGN header tags. ReadTourneyFile turns the document into
// plain settings; nothing is started.
//
// The file is trusted configuration: its engines name the programs to run.

#include <cstdint>
#include <utility>
#include <vector>

#include "torvbase/clsstring.h"

namespace torvbase {
class clsXML;
}

namespace trvChess {

enum TourneyType : int { TourneyRoundRobin = 0,
                         TourneyGauntlet = 1,
                         TourneyLearning = 2 };

struct clsTourneyClock {
    std::int32_t MovesPerControl = 0;
    std::int32_t GameMs = 60000;
    std::int32_t IncrementMs = 0;
};

struct clsTourneyEngine {
    int Number = 0;  // position among all "engine" elements, from 1
    bool Active = false;
    torvbase::clsString ActiveText;  // the "active" attribute as written
    torvbase::clsString Name;
    torvbase::clsString Protocol;
    torvbase::clsString FileName;
    torvbase::clsString Parameters;
};

struct clsTourneyTag {
    torvbase::clsString Name;
    torvbase::clsString Value;
};

struct clsTourneySettings {
    bool HasTourney = false;  // without it nothing else was read
    bool HasEngines = false;  // without it nothing is played
    torvbase::clsString Name;
    // Name as one file-name part: the first part of the log and game file
    // names. An unnamed tournament takes the tournament file's base name
    // ("tourney" when that is empty too).
    torvbase::clsString SafeName;
    int Type = TourneyRoundRobin;
    int Rounds = 1;
    bool Echo = false;
    int Threads = 1;
    torvbase::clsString LogFolder;
    torvbase::clsString LogPath;  // empty without a log folder
    clsTourneyClock Clock;
    std::vector<clsTourneyEngine> Engines;  // every "engine" element, active or not
    std::vector<clsTourneyTag> Header;
};

// Reads the settings of a loaded document; false when it has no "tourney".
// filePath: the tournament file, which names the files of an unnamed one.
bool ReadTourneyFile(torvbase::clsXML& document, clsTourneySettings& out,
                     const torvbase::clsString& filePath = torvbase::clsString());

// A name usable as one visible part of a file name: path separators, drive
// colons and control characters become "_", no ".." is left, and a leading
// "." (a hidden file) becomes "_".
torvbase::clsString SafeFileName(const torvbase::clsString& name);

}  // namespace trvChess
