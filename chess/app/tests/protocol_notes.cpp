// The lines the base library writes itself (the XML reader's refusals of a
// tournament file) take the form of the protocol the GUI speaks: engine
// messages after "uci", "#" comments after "xboard", as written when no GUI
// has said either. A UCI GUI drops every other line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "chess/app/tests/engine_process.h"
#include "chess/app/tests/temp_folder.h"

using namespace apptest;

TEST(ProtocolNotes, TourneyFileRefusalsFollowTheProtocol) {
    TempFolder folder;
    folder.Write("bad.xml", "<tourney name=\"t\"><engines></tourney>");
    folder.Write("none.xml", "<tournament/>");
    std::filesystem::create_directory(folder.File("sub"));
    const char* const files[] = {"nope.xml", "sub", "bad.xml", "none.xml"};
    const struct {
        const char* start;              // the GUI's first word, if any
        const char* ready;              // its answer, if any
        std::vector<std::string> said;  // for each file
    } cases[] = {
        {"uci",
         "uciok",
         {"info string file not found: nope.xml", "info string file not found: sub",
          "info string xml error in bad.xml line 1: end tag </tourney> does not close <engines>",
          "info string tournament refused: none.xml holds no <tourney> element"}},
        {"xboard",
         nullptr,
         {"# file not found: nope.xml", "# file not found: sub",
          "# xml error in bad.xml line 1: end tag </tourney> does not close <engines>",
          "# tournament refused: none.xml holds no <tourney> element"}},
        {nullptr,
         nullptr,
         {"# file not found: nope.xml", "# file not found: sub",
          "# xml error in bad.xml line 1: end tag </tourney> does not close <engines>",
          "# tournament refused: none.xml holds no <tourney> element"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start ? c.start : "nothing said");
        EngineProcess p({}, folder.Path());
        ASSERT_TRUE(p.Started());
        if (c.start) {
            ASSERT_TRUE(p.Send(c.start));
            if (c.ready) {
                ASSERT_TRUE(p.WaitForLine(c.ready));
            }
        }
        for (std::size_t i = 0; i < std::size(files); ++i) {
            ASSERT_TRUE(p.Send(std::string("\\tourney ") + files[i]));
            EXPECT_TRUE(p.WaitForLine(c.said[i], 20000)) << files[i];
        }
        if (c.start && std::string(c.start) == "uci") {
            ASSERT_TRUE(p.Send("isready"));
            ASSERT_TRUE(p.WaitForLine("readyok"));
            for (const std::string& l : p.AllLines()) {
                if (l != "uciok" && l != "readyok" && l.rfind("id name ", 0) != 0) {
                    EXPECT_EQ(l.rfind("info string ", 0), 0u) << "\"" << l << "\"";
                }
            }
        }
        ASSERT_TRUE(p.Send("quit"));
        EXPECT_TRUE(p.WaitForEnd(30000));
    }
}
