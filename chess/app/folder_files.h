// Whole files and folder listings for the front end's commands, with
// std::string texts.
#pragma once

#include <string>
#include <vector>

namespace trvChess::files {

// Text of a whole file, or empty; false when it cannot be read or is empty.
bool LoadFile(const std::string& path, std::string& text);
// The file replaced by the text, written beside it and put in place whole:
// false, the old file as it was, when it cannot be written.
bool ReplaceWithText(const std::string& path, const std::string& text);
// The bytes of the file at the path, or empty when nothing is there (a
// dangling link included); false when something stands there that cannot
// be read.
bool ReadIfThere(const std::string& path, std::string& text);
// Full paths of the files of a folder whose names end in the extension
// (ignoring case), in listing order. The folder is written as a user writes
// it ("\\" read as a separator); a path is that folder with "/" as separator,
// "/" and the name as the file system gives it (a "\\" in it is part of the
// name), to be opened as it stands.
std::vector<std::string> ListFolder(const std::string& folder, const std::string& extension);

// Why a folder a user names cannot be listed: Ok when it can.
enum class FolderProblem { Ok,
                           Missing,
                           NotAFolder };
FolderProblem CheckFolder(const std::string& folder);

}  // namespace trvChess::files
