// The tournament file: settings, defaults, engines, header tags.
#include <gtest/gtest.h>

#include <string>

#include "chess/games/tourney_file.h"
#include "torvbase/tests/test_text.h"
#include "torvbase/xml/clsxml.h"

using namespace trvChess;
using torvbase::clsString;
using torvbase::clsXML;

namespace {

// Parse returns -1 when the whole text was read. The result of ReadTourneyFile is left aside, so
// callers look at HasTourney and HasEngines instead. The check is an EXPECT because gtest's ASSERT
// macros cannot be used in a function that returns a value.
clsTourneySettings Read(const std::string& xml, const char* filePath = "") {
    clsXML doc(clsXML::kDocument, nullptr);
    EXPECT_EQ(doc.Parse(clsString(xml.c_str()), ""), -1) << xml;
    clsTourneySettings s;
    ReadTourneyFile(doc, s, filePath);
    return s;
}

using torvbase::testing::Str;

}  // namespace

// One file that sets nearly everything, with a value in unusual form wherever the reader has a
// rule for it: type and booleans in capitals, a quoted file name, an engine nested in a group, and
// header elements that must be dropped.
TEST(TourneyFile, FullFile) {
    const clsTourneySettings s = Read(R"(<?xml version="1.0"?>
<root><tourney name="Spring Cup" type="GAUNTLET">
 <options><rounds>3</rounds><echo>TRUE</echo><logfolder>logs/here</logfolder><threads>4</threads>
  <clock moves_per_second="40" game_ms="60000" increment_ms="500"/></options>
 <engines>
  <engine name="A" active="true" protocol="uci"><filename>"/opt/my engines/a"</filename><parameters>-x "a b"</parameters></engine>
  <group><engine name="B" active="TRUE" protocol="embedded"/></group>
  <engine name="C" active="yes"/>
  <engine name="D"/>
 </engines>
 <pgn><header><Site>Home</Site><TorvRound>x</TorvRound><Empty/><Annotator>me</Annotator></header></pgn>
</tourney></root>)");
    ASSERT_TRUE(s.HasTourney);
    ASSERT_TRUE(s.HasEngines);
    EXPECT_EQ(Str(s.Name), "Spring Cup");
    EXPECT_EQ(s.Type, TourneyGauntlet);
    EXPECT_EQ(s.Rounds, 3);
    EXPECT_TRUE(s.Echo);
    EXPECT_EQ(s.Threads, 4);
    EXPECT_EQ(Str(s.LogFolder), "logs/here");
    // Folder, a slash, the tournament's name made safe for a file, and ".log"; the space in
    // "Spring Cup" is kept.
    EXPECT_EQ(Str(s.LogPath), "logs/here/Spring Cup.log");
    // The attribute moves_per_second="40" is what fills MovesPerControl.
    EXPECT_EQ(s.Clock.MovesPerControl, 40);
    EXPECT_EQ(s.Clock.GameMs, 60000);
    EXPECT_EQ(s.Clock.IncrementMs, 500);
    // Engines come in document order at whatever depth, so B from the group stands between A and
    // C. The ASSERT stops the test before the indexes below could run past the end.
    ASSERT_EQ(s.Engines.size(), 4u);
    EXPECT_EQ(s.Engines[0].Number, 1);
    EXPECT_TRUE(s.Engines[0].Active);
    EXPECT_EQ(Str(s.Engines[0].FileName), "/opt/my engines/a") << "quotes removed";
    // Only the file name loses its quotes; in the parameters they group arguments and have to
    // stay.
    EXPECT_EQ(Str(s.Engines[0].Parameters), "-x \"a b\"");
    EXPECT_EQ(Str(s.Engines[0].Protocol), "uci");
    EXPECT_TRUE(s.Engines[1].Active) << "TRUE in any case; found below a child element";
    EXPECT_EQ(Str(s.Engines[1].Protocol), "embedded");
    EXPECT_FALSE(s.Engines[2].Active) << "yes is not true";
    EXPECT_EQ(Str(s.Engines[2].ActiveText), "yes") << "kept to name the engine left out";
    EXPECT_EQ(Str(s.Engines[3].ActiveText), "");
    EXPECT_FALSE(s.Engines[3].Active);
    EXPECT_EQ(s.Engines[3].Number, 4) << "inactive engines still count";
    ASSERT_EQ(s.Header.size(), 2u) << "Torv* and empty elements are skipped";
    EXPECT_EQ(Str(s.Header[0].Name), "Site");
    EXPECT_EQ(Str(s.Header[0].Value), "Home");
    EXPECT_EQ(Str(s.Header[1].Name), "Annotator");
}

// Each row gives the XML and then all the values expected from it. Numbers are read from their
// leading digits: "2x" is 2 and "true" is 0, while an empty rounds element keeps the default 1.
// Threads are held between 1 and the largest int, so 0 and -3 become 1 and 99999999999 becomes
// 2147483647.
TEST(TourneyFile, DefaultsAndMends) {
    struct Case {
        const char* xml;
        int rounds, threads, mps, gameMs, incMs;
        bool echo;
        const char* logPath;
    } cases[] = {
        // No options: defaults; the clock is not read without options.
        {R"(<tourney><clock game_ms="1000"/><engines/></tourney>)", 1, 1, 0, 60000, 0, false, ""},
        // Options without clock.
        {R"(<tourney><options/><engines/></tourney>)", 1, 1, 0, 60000, 0, false, ""},
        // Only game_ms: moves per control 0 when missing, increment 0.
        {R"(<tourney><options><clock game_ms="60000"/></options><engines/></tourney>)", 1, 1, 0, 60000, 0, false, ""},
        // An empty clock element: 300000 ms a game.
        {R"(<tourney><options/><clock/><engines/></tourney>)", 1, 1, 0, 300000, 0, false, ""},
        // "rounds" stays a number; "true" in it is 0 rounds and no echo.
        {R"(<tourney><options><rounds>true</rounds></options><engines/></tourney>)", 0, 1, 0, 60000, 0, false, ""},
        {R"(<tourney><options><rounds>2x</rounds><threads>0</threads></options><engines/></tourney>)", 2, 1, 0, 60000, 0, false, ""},
        {R"(<tourney><options><threads>-3</threads><echo>yes</echo></options><engines/></tourney>)", 1, 1, 0, 60000, 0, false, ""},
        {R"(<tourney><options><rounds></rounds><threads>99999999999</threads></options></tourney>)", 1, 2147483647, 0, 60000, 0, false, ""},
        // The name becomes one safe file-name part of the log path.
        {R"(<tourney name="../../etc/x"><options><logfolder>logs</logfolder></options></tourney>)", 1, 1, 0, 60000, 0, false, "logs/____etc_x.log"},
        {R"(<tourney name="a\b:c"><options><logfolder>l</logfolder></options></tourney>)", 1, 1, 0, 60000, 0, false, "l/a_b_c.log"},
    };
    for (const Case& c : cases) {
        const clsTourneySettings s = Read(c.xml);
        EXPECT_EQ(s.Rounds, c.rounds) << c.xml;
        EXPECT_EQ(s.Threads, c.threads) << c.xml;
        EXPECT_EQ(s.Clock.MovesPerControl, c.mps) << c.xml;
        // Two defaults meet here: 60000 when no clock is read, 300000 when a clock element is read
        // but has no game_ms. The clock may stand beside options as well as inside it, but with no
        // options element it is ignored, so the 1000 of the first row never arrives.
        EXPECT_EQ(s.Clock.GameMs, c.gameMs) << c.xml;
        EXPECT_EQ(s.Clock.IncrementMs, c.incMs) << c.xml;
        EXPECT_EQ(s.Echo, c.echo) << c.xml;
        // Without a logfolder the path stays empty, whatever the tournament is called.
        EXPECT_EQ(Str(s.LogPath), c.logPath) << c.xml;
    }
}

// A missing tourney and missing engines are reported by separate flags, and the attributes of a
// tourney without engines are still read. An unknown type such as "swiss" falls back to round
// robin.
TEST(TourneyFile, MissingParts) {
    EXPECT_FALSE(Read("<options/>").HasTourney);
    const clsTourneySettings noEngines = Read(R"(<tourney name="x" type="learning"/>)");
    EXPECT_TRUE(noEngines.HasTourney);
    EXPECT_FALSE(noEngines.HasEngines);
    EXPECT_EQ(noEngines.Type, TourneyLearning);
    EXPECT_EQ(Read(R"(<tourney type="swiss"><engines/></tourney>)").Type, TourneyRoundRobin);
    // A document that was never parsed has no root element; the reader must return false for it.
    clsXML empty(clsXML::kDocument, nullptr);
    clsTourneySettings s;
    EXPECT_FALSE(ReadTourneyFile(empty, s));
}

// The name attribute comes first, then the file name without its folders and last extension, then
// "tourney". So "my.cup.xml" gives "my.cup", while ".xml" leaves nothing and gives "tourney". The
// name found is then made safe: "dir/.hidden.xml" gives ".hidden" and so "_hidden".
TEST(TourneyFile, FilesOfAnUnnamedTournament) {
    // Named after the tournament file, always inside the log folder and
    // never a hidden file.
    struct Case {
        // Only the opening tag; the loop adds the options and the closing tag.
        const char* tourney;
        const char* filePath;
        const char* safeName;
        const char* logPath;
    } cases[] = {
        {R"(<tourney>)", "t.xml", "t", "games/t.log"},
        {R"(<tourney name="">)", "sub/dir/Club cup.xml", "Club cup", "games/Club cup.log"},
        {R"(<tourney>)", "my.cup.xml", "my.cup", "games/my.cup.log"},
        {R"(<tourney>)", "noextension", "noextension", "games/noextension.log"},
        {R"(<tourney>)", ".xml", "tourney", "games/tourney.log"},
        {R"(<tourney>)", "", "tourney", "games/tourney.log"},
        {R"(<tourney>)", "dir/.hidden.xml", "_hidden", "games/_hidden.log"},
        {R"(<tourney name="Named">)", "t.xml", "Named", "games/Named.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filePath);
        const clsTourneySettings s =
            Read(std::string(c.tourney) + "<options><logfolder>games</logfolder></options></tourney>", c.filePath);
        EXPECT_EQ(Str(s.SafeName), c.safeName);
        EXPECT_EQ(Str(s.LogPath), c.logPath);
    }
    EXPECT_EQ(Str(Read("<tourney/>", "t.xml").Name), "") << "the Event tag stays the name as written";
}

// A slash, backslash, colon or tab becomes one "_", and so does a pair of dots or a leading dot;
// other single dots stay. In "a/../b" the slash, the pair and the slash make three: "a___b". In
// "..." the pair becomes "_" and the third dot is kept.
TEST(TourneyFile, SafeFileNames) {
    struct Case {
        const char* name;
        const char* safe;
    } cases[] = {
        {"Cup 2026", "Cup 2026"},
        {"..", "_"},
        {"...", "_."},
        {"a/../b", "a___b"},
        {"C:\\x", "C__x"},
        {"", ""},
        {"a\tb", "a_b"},
        {"v1.2", "v1.2"},
        {".hidden", "_hidden"},
        {". x", "_ x"},
    };
    // An empty name stays empty here, so the fallback to "tourney" is up to the caller.
    for (const Case& c : cases) EXPECT_EQ(Str(SafeFileName(c.name)), c.safe) << c.name;
}
