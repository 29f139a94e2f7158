// The console writer, the standard-input reader and whole files, for the
// front end, with std::string texts.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace torvbase {
class clsTSafeOutput;
}

namespace trvChess::console {

torvbase::clsTSafeOutput* Writer();  // the shared console writer
void Write(torvbase::clsTSafeOutput* out, const std::string& text, bool newline);
void StartReader();
void CancelReader();
bool ReaderRunning();
std::string ReadLine();  // next queued line, empty when none
int TakeRefusedLines();  // over-long input lines dropped since the last call
int TakeNulLines();      // input lines with a NUL byte dropped since the last call
bool InputEnded();       // the reader met the end of the input
size_t MaxLineBytes();   // the bound of an input line
// Text of a whole file, or empty; false when it cannot be read.
bool LoadFile(const std::string& path, std::string& text);
bool AppendToFile(const std::string& path, const std::string& text);
// Full paths of the files of a folder whose names end in the extension
// (ignoring case), in listing order.
std::vector<std::string> ListFolder(const std::string& folder, const std::string& extension);

}  // namespace trvChess::console
