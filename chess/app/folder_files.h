// Whole files and folder listings for the front end's commands, with
// std::string texts.
#pragma once

#include <string>
#include <vector>

namespace trvChess::files {

// Text of a whole file, or empty; false when it cannot be read or is empty.
bool LoadFile(const std::string& path, std::string& text);
// Appends the text to the file (created when missing).
bool AppendToFile(const std::string& path, const std::string& text);
// Full paths of the files of a folder whose names end in the extension
// (ignoring case), in listing order.
std::vector<std::string> ListFolder(const std::string& folder, const std::string& extension);

}  // namespace trvChess::files
