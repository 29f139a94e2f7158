// Typed lists on clsPCollection with a text interface: clsCStrings (owned
// string copies) and clsCInts (owned integers) join themselves into one text
// and split a text into items; clsCStrings also reads and writes text files
// one line per item.
#pragma once

#include "torvbase/clspcollection.h"
#include "torvbase/clsstring.h"

namespace torvbase {

class clsC_GetSet_Interface {
public:
    virtual ~clsC_GetSet_Interface() = default;
    // Replaces the items by the pieces of the text; the new count, or -1.
    virtual int SetFromText(const clsString& text, char separator, bool trim = false) = 0;
    // Joins the items first..last (last < 0: to the end) with the separator.
    virtual clsString GetAsText(const clsString& separator, char quote = '\0', int first = 0,
                                int last = -1) const = 0;
};

class clsCStrings : public clsC<clsString>, public clsC_GetSet_Interface {
public:
    using clsPCollection<clsString>::Add;

    clsCStrings() = default;
    // The pieces of the text at every separator: an empty text gives one
    // empty item; a final separator gives no empty last item. Throws
    // "memory error" when an append fails.
    clsCStrings(const clsString& text, char separator);

    // Appends count separate copies; the index of the first, or -1.
    int Add(const clsString& text, int count = 1);
    // A copy of the item; empty for a bad index or an empty slot.
    clsString GetAt(int index) const;
    // A copy of the last item, which is removed; empty (and nothing removed)
    // when the list is empty or the last slot is empty.
    clsString PopLast();

    int SetFromText(const clsString& text, char separator, bool trim = false) override;
    clsString GetAsText(const clsString& separator, char quote = '\0', int first = 0,
                        int last = -1) const override;

    // Deletes the items (the array stays), then LoadLines.
    bool LoadFile(const clsString& path);
    // Appends the lines of a text file, without their line ends.
    bool LoadLines(const clsString& path);
    // Writes every item followed by the line end (file created or replaced).
    void SaveLines(const clsString& path, const clsString& lineEnd) const;
};

class clsCInts : public clsC<int>, public clsC_GetSet_Interface {
public:
    using clsPCollection<int>::Add;

    clsCInts() = default;

    // Appends count copies, each in its own allocation; the index of the
    // first, or -1 when count < 1 or growing fails.
    int Add(int value, int count = 1);
    // The value; 0 for a bad index or an empty slot.
    int GetAt(int index) const;

    // Each piece becomes its leading decimal integer (0 when it has none).
    int SetFromText(const clsString& text, char separator, bool trim = false) override;
    // Each value in decimal, wrapped in the quote character when it is not NUL.
    clsString GetAsText(const clsString& separator, char quote = '\0', int first = 0,
                        int last = -1) const override;
};

}  // namespace torvbase
