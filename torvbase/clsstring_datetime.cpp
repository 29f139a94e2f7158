// clsString members that convert to and from clsDateTime.
#include "torvbase/clsdatetime.h"
#include "torvbase/clsstring.h"

namespace torvbase {

clsString::clsString(const clsDateTime& value) : clsString(value.Format()) {}

void clsString::ToDateTime(clsDateTime& out) const { out.Parse(*this); }

}  // namespace torvbase
