// What the script interpreter needs of its owner beyond clsParserOwner: a
// second handle on the rows of a query, so that a script reads one and
// writes the other while its statement runs only once.
#pragma once

namespace orvalle {

class clsScriptOwner {
public:
    virtual ~clsScriptOwner() = default;
    // A new handle showing the same rows as the given one (same columns,
    // the same table rows), with its own cursor; -1 for an invalid handle.
    virtual int DuplicateHandle(int handle) = 0;
};

}  // namespace orvalle
