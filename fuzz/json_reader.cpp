// Fuzz target: the JSON reader on arbitrary bytes, through to the XML tree.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "torvbase/xml/clsjson.h"
#include "torvbase/xml/clsxml.h"

using torvbase::clsJSON;
using torvbase::clsString;
using torvbase::clsXML;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A bad token prints its context; keep the fuzzer's output readable.
    std::freopen("/dev/null", "w", stdout);
    clsXML::FileDirectives = false;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    clsString text;
    if (size > 0) text.Assign(static_cast<int>(size), reinterpret_cast<const char*>(data));
    clsJSON root;
    root.ParseText(text);
    clsString xml, indent;
    root.WriteXML(xml, indent);
    clsXML doc(clsXML::kDocument, nullptr);
    // The XML made from JSON always reads.
    if (doc.Parse(xml, "") != -1) __builtin_trap();
    return 0;
}
