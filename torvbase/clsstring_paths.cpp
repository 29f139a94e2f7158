// clsString path helpers. Paths are written with "/" as separator; "\" in
// input paths is read as a separator as well.
#include "torvbase/clsstring.h"

namespace torvbase {

namespace {

constexpr bool IsSeparator(char c) { return c == '/' || c == '\\'; }

void ForwardSlashes(clsString& s) {
    char* p = s.GetText();
    for (int i = 0; i < s.Length(); ++i) {
        if (p[i] == '\\') p[i] = '/';
    }
}

int LastSeparator(const clsString& s) {
    const char* p = s.GetText();
    for (int i = s.Length() - 1; i >= 0; --i) {
        if (IsSeparator(p[i])) return i;
    }
    return -1;
}

}  // namespace

clsString& clsString::JoinPath(const clsString& base) {
    if (base.Length() > 0) {
        clsString joined(base);
        if (IsSeparator(joined.GetText()[joined.Length() - 1])) joined.CutRight(1);
        joined.Append("/", 1);
        const int skip = (Length() > 0 && IsSeparator(m_text[0])) ? 1 : 0;
        if (Length() > skip) joined.Append(m_text + skip, Length() - skip);
        *this = joined;
    }
    ForwardSlashes(*this);
    const int len = Length();
    if (len > 0 && IsSeparator(m_text[len - 1])) CutRight(1);
    return *this;
}

clsString clsString::CombinePath(const clsString& base, const clsString& relative) {
    clsString path(relative);
    path.JoinPath(base);
    return path;
}

// The folder part, up to the last separator (not included). A file right
// below the root keeps "/" as its folder, so joining it again stays absolute.
clsString clsString::ExtractFolder() const {
    clsString folder(*this);
    ForwardSlashes(folder);
    const int p = LastSeparator(folder);
    if (p < 0) return clsString();
    if (p == 0) return clsString("/");
    folder.SetLength(p);
    return folder;
}

clsString clsString::ExtractFileName(bool keepExtension, bool withFolder) const {
    const int len = Length();
    if (len == 0) return clsString();
    int start = 0;
    for (int i = len - 1; i >= 0; --i) {
        if (IsSeparator(m_text[i]) || m_text[i] == ':') {
            start = i + 1;
            break;
        }
    }
    clsString name = MidToEnd(start);
    if (!keepExtension) {
        for (int i = name.Length() - 1; i >= 0; --i) {
            if (name.GetText()[i] == '.') {
                name.SetLength(i);
                break;
            }
        }
    }
    if (withFolder) name.JoinPath(ExtractFolder());
    return name;
}

// Replaces the extension of the last path component only: a "." in a folder
// name is never taken for one.
clsString& clsString::SetExtension(const clsString& extension) {
    const int from = LastSeparator(*this) + 1;
    for (int i = Length() - 1; i >= from; --i) {
        if (m_text[i] == '.') {
            SetLength(i);
            break;
        }
    }
    if (extension.Length() > 0) {
        if (extension.GetText()[0] != '.') Append(".", 1);
        *this += extension;
    }
    return *this;
}

}  // namespace torvbase
