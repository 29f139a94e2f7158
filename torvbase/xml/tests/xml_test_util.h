// Helpers shared by the XML and JSON tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "torvbase/xml/clsxml.h"

namespace xmltest {

inline std::string S(const torvbase::clsString& s) {
    return s.GetText() ? std::string(s.GetText(), static_cast<std::size_t>(s.Length())) : std::string();
}

// A compact picture of a subtree: kind, name, attributes, text, children.
// 1:a[x=1]{text}(2:b). With asWritten, an element without content shows as
// the empty-element tag it is written as.
inline std::string Dump(const torvbase::clsXML& n, bool asWritten = false) {
    const bool empty = asWritten && n.Kind == torvbase::clsXML::kElement && n.ChildCount() == 0 && n.Text.Length() == 0;
    std::string out = std::to_string(empty ? torvbase::clsXML::kEmptyElement : n.Kind) + ":" + S(n.Name);
    if (n.Attributes.Count > 0) {
        out += "[";
        for (int i = 0; i < n.Attributes.Count; ++i) {
            if (i) out += ",";
            out += S(n.Attributes.GetKeyText(i)) + "=" + S(n.Attributes.GetAt(i));
        }
        out += "]";
    }
    if (n.Text.Length() > 0) {
        out += "{";
        out += S(n.Text);
        out += "}";
    }
    if (n.ChildCount() > 0) {
        out += "(";
        for (int i = 0; i < n.ChildCount(); ++i) {
            if (i) out += " ";
            out += Dump(*n.ChildAt(i), asWritten);
        }
        out += ")";
    }
    return out;
}

inline std::string DataPath(const std::string& name) { return std::string(VELMORA_TEST_DATA) + "/" + name; }

inline std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

// A fresh folder below the build tree for files a test writes.
inline std::string TempDir(const std::string& name) {
    const std::string dir = std::string(VELMORA_BINARY_DIR) + "/xmltest_" + name;
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace xmltest
