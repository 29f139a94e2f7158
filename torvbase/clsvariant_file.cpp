// Variants written to and read from files.
#include "torvbase/clsvariant.h"

namespace torvbase {

// Pending the buffered file class: nothing can be written or read yet.
int clsVariant::WriteToFile(clsFile& file, clsString& buffer) const {
    (void)file;
    buffer.Clear();
    return 0;
}

bool clsVariant::ReadFromFile(clsFile& file, clsString& buffer) {
    (void)file;
    buffer.Clear();
    return false;
}

}  // namespace torvbase
