// Start-up globals of the base library, in their order of construction.
#include "torvbase/clsstring.h"

namespace torvbase {

constinit const clsString EmptyString;

}  // namespace torvbase
