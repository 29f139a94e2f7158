#pragma once
// Learning of souls: candidate souls that a tournament of type "learning"
// scores generation after generation, the learning step that moves a
// candidate toward the best one, and the soul lines of the soul file.
//
// A candidate's soul reaches the engine under training (the first player of
// the tournament) before each tournament: an embedded engine is built with
// the values (clsPlayer::Parameters of that player); an external engine,
// which must then be this program, is started with "-load=<file>" added to
// its parameters, the file holding the candidate's soul line.

#include <cstdint>

#include "torvbase/clscollection.h"
#include "torvbase/clscstrings.h"
#include "torvbase/clsstring.h"

namespace trvChess {

class clsEngineInterface;
class clsEngineVelmora;
class clsPlayer;

// One draw of a random generator (the shared one unless a test gives its own).
using LearningDraw = std::uint64_t (*)();

inline constexpr int LearningCandidates = 5;
inline constexpr int LearningGenerationsDefault = 100;
// Values of a new candidate lie in 0 .. CandidateValueRange - 1.
inline constexpr int CandidateValueRange = 100;
// The soul file of learning, in the current folder.
inline constexpr char SoulFileName[] = "soul.txt";

// A soul line as the program's soul reader reads it: the name, "=", the
// values in decimal separated by single blanks.
torvbase::clsString SoulFileLine(const torvbase::clsString& name, const torvbase::clsCInts& values);

// The number of values in a soul text (each value is followed by a TAB).
int SoulTextValueCount(const torvbase::clsString& soulText);

// count values, each |draw| mod CandidateValueRange.
void RandomCandidateValues(torvbase::clsCInts& values, int count, LearningDraw draw);

// Candidates "Player 0" .. "Player <count-1>" on the engine, each with n
// random values, keyed so that RankPlayers sorts them.
void CreateCandidates(torvbase::clsCollection<clsPlayer>& candidates, int count, int n, clsEngineInterface* engine,
                      LearningDraw draw);

// The learning step of learner toward best (see clsPlayer::LearnFrom).
void LearnToward(clsPlayer& learner, const clsPlayer& best, LearningDraw draw);

// Loads the player's soul values (when it has any) into an own engine.
void LoadPlayerSoul(clsEngineVelmora& engine, const clsPlayer& player);

// Appends "<line>\r\n" to the file; false when it cannot be written.
bool AppendSoulLine(const torvbase::clsString& path, const torvbase::clsString& line);

}  // namespace trvChess
