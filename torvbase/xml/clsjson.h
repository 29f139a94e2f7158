// clsJSON: one value of a JSON text, as read on the way to an XML tree
// (clsXML::LoadJSON). Objects and arrays hold their values as children; a
// scalar holds its text in Value (a string with its quotes around it).
#pragma once

#include "torvbase/clscollection.h"
#include "torvbase/clsstring.h"

namespace torvbase {

struct clsJSONTokens;  // the token list of one parse

class clsJSON {
public:
    static constexpr int kMaxDepth = 512;

    // Where each parse writes its token list, one token per line; empty (the
    // default) writes nothing.
    static clsString TokenDumpFile;

    clsString Name;   // the key token as read, "_object_" for a scalar without key
    clsString Value;  // the scalar's text
    clsCollection<clsJSON> Children;

    clsJSON() = default;
    virtual ~clsJSON();
    clsJSON(const clsJSON&) = delete;
    clsJSON& operator=(const clsJSON&) = delete;

    // Reads a file; false when it cannot be read or holds a bad token.
    bool Parse(const clsString& fileName);
    // Reads JSON text: -1 when all of it was read, else the index of the bad
    // token (the values before it stay).
    int ParseText(const clsString& text);
    bool ParseValue(const clsJSONTokens& tokens, int& index, int depth = 0);
    // Appends this value as XML to output; indent is a text of TABs.
    clsString& WriteXML(clsString& output, clsString& indent) const;
};

}  // namespace torvbase
