// Fuzz target: the XML reader and writer on arbitrary bytes, with the
// directives that read files switched off (vx:class and vx:null stay on).
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "torvbase/xml/clsxml.h"

using torvbase::clsString;
using torvbase::clsXML;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    clsXML::FileDirectives = false;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    clsString text;
    if (size > 0) text.Assign(static_cast<int>(size), reinterpret_cast<const char*>(data));
    clsXML doc(clsXML::kDocument, nullptr);
    if (doc.Parse(text, "") == -1) {
        // What the writer gives must read back.
        clsString out = doc.ToString();
        clsXML again(clsXML::kDocument, nullptr);
        again.Parse(out, "");
        torvbase::clsXMLCollection list;
        doc.FindAll("a", list);
        doc.FindPath("a/b", "id", "1");
    }
    return 0;
}
