// Fixed texts of the XBoard front end.
#pragma once

#include <string>
#include <string_view>

namespace trvChess {

// The one "feature" line announced on "protover": the pairs in their fixed
// order with the engine's name quoted (inner quotes doubled).
std::string XBoardFeatureLine(std::string_view engineName);

}  // namespace trvChess
