// Reading and writing XML and JSON documents of tournament-file shape.
#include <benchmark/benchmark.h>

#include <string>

#include "torvbase/xml/clsjson.h"
#include "torvbase/xml/clsxml.h"

using namespace torvbase;

namespace {

// Builds one engine element per line, each with an entity in its name and a nested option, so
// parsing covers more than plain tags. Two engines get the ids e0 and e1.
std::string TourneyXml(int engines) {
    std::string s = "<?xml version=\"1.0\"?>\n<tourney rounds=\"4\">\n\t<engines>\n";
    for (int i = 0; i < engines; ++i)
        s += "\t\t<engine id=\"e" + std::to_string(i) + "\" name=\"Engine &amp; " + std::to_string(i) +
             "\" path=\"/usr/games/x\"><option name=\"Hash\">64</option></engine>\n";
    return s + "\t</engines>\n\t<pgn><header>Round</header></pgn>\n</tourney>\n";
}

std::string EnginesJson(int engines) {
    std::string s = "{\"engines\": [";
    // The comma goes before every object but the first, so no count leaves a trailing one; zero
    // engines give an empty array.
    for (int i = 0; i < engines; ++i)
        s += std::string(i ? "," : "") + "{\"name\": \"Engine " + std::to_string(i) + "\", \"hash\": 64, \"ponder\": false}";
    return s + "]}";
}

void BM_XmlParse(benchmark::State& state) {
    const clsString text = TourneyXml(static_cast<int>(state.range(0))).c_str();
    for (auto _ : state) {
        // A new document each pass keeps earlier trees out of the parse; creating and destroying
        // it is timed too.
        clsXML doc(clsXML::kDocument, nullptr);
        benchmark::DoNotOptimize(doc.Parse(text, ""));
    }
    state.SetBytesProcessed(state.iterations() * text.Length());
}
BENCHMARK(BM_XmlParse)->Arg(10)->Arg(1000);

void BM_XmlToString(benchmark::State& state) {
    clsXML doc(clsXML::kDocument, nullptr);
    doc.Parse(TourneyXml(static_cast<int>(state.range(0))).c_str(), "");
    for (auto _ : state) benchmark::DoNotOptimize(doc.ToString());
}
BENCHMARK(BM_XmlToString)->Arg(10)->Arg(1000);

void BM_XmlFindPath(benchmark::State& state) {
    clsXML doc(clsXML::kDocument, nullptr);
    doc.Parse(TourneyXml(100).c_str(), "");
    // A hundred engines carry the ids e0 to e99, so the one sought is the last in the document.
    for (auto _ : state) benchmark::DoNotOptimize(doc.FindPath("tourney/engines", "id", "e99"));
}
BENCHMARK(BM_XmlFindPath);

// Times the whole chain: JSON text to tree, tree to XML text, and that text parsed again. The byte
// rate counts the JSON input only, not the XML in between.
void BM_JsonToXml(benchmark::State& state) {
    const clsString text = EnginesJson(static_cast<int>(state.range(0))).c_str();
    for (auto _ : state) {
        clsJSON root;
        root.ParseText(text);
        clsString xml, indent;
        root.WriteXML(xml, indent);
        clsXML doc(clsXML::kDocument, nullptr);
        benchmark::DoNotOptimize(doc.Parse(xml, ""));
    }
    state.SetBytesProcessed(state.iterations() * text.Length());
}
BENCHMARK(BM_JsonToXml)->Arg(10)->Arg(1000);

}  // namespace
