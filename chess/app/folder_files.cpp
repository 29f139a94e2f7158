/*
 * Reads, replaces and lists files for the commands, turning failures into return values. Most
 * calls first convert the typed path with NativePath; LoadFile takes its path as it stands, which
 * suits the paths that ListFolder returns. An empty file is a failure for LoadFile but a success
 * for ReadIfThere, so the choice between them matters.
 */
#include "chess/app/folder_files.h"

#include <algorithm>
#include <cstdint>

#include "chess/app/text_util.h"
#include "torvbase/clsstring.h"
#include "torvbase/platform/filesystem.h"
#include "torvbase/text.h"

namespace trvChess::files {

using torvbase::text::ToCls;
using torvbase::text::ToStd;

bool LoadFile(const std::string& path, std::string& text) {
    text.clear();
    if (path.empty())
        return false;
    torvbase::clsString content;
    content.LoadFromFile(ToCls(path));
    text = ToStd(content);
    return !text.empty();
}

bool ReplaceWithText(const std::string& path, const std::string& text) {
    return !path.empty() &&
           torvbase::platform::ReplaceFile(torvbase::platform::NativePath(path.c_str()), text.data(), text.size());
}

bool ReadIfThere(const std::string& path, std::string& text) {
    text.clear();
    const std::string native = torvbase::platform::NativePath(path.c_str());
    std::vector<std::uint8_t> bytes;
    if (torvbase::platform::ReadRegularFile(native, bytes)) {
        text.assign(bytes.begin(), bytes.end());
        return true;
    }
    // A link that leads to neither a regular file nor a folder counts as nothing there, even if
    // PathTaken reports the link itself. The caller then gets true with an empty text.
    const bool dangling = torvbase::platform::IsLink(native) && !torvbase::platform::IsRegularFile(native) &&
                          !torvbase::platform::IsFolder(native);
    return !torvbase::platform::PathTaken(native) || dangling;
}

FolderProblem CheckFolder(const std::string& folder) {
    // An empty folder name means the current folder, as in ListFolder.
    const std::string native = torvbase::platform::NativePath(folder.empty() ? "." : folder.c_str());
    if (torvbase::platform::IsFolder(native))
        return FolderProblem::Ok;
    return torvbase::platform::PathTaken(native) ? FolderProblem::NotAFolder : FolderProblem::Missing;
}

std::vector<std::string> ListFolder(const std::string& typedFolder, const std::string& extension) {
    std::vector<torvbase::platform::DirEntry> entries;
    std::vector<std::string> paths;
    // Only the folder as typed may use "\\" as separator; the names listed
    // are taken as they stand.
    const std::string folder = torvbase::platform::NativePath(typedFolder.c_str());
    if (!torvbase::platform::ListDirectory(folder.empty() ? std::string(".") : folder, entries))
        return paths;
    // Sorted by plain character values, so the order does not depend on the file system; "B" comes
    // before "a".
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    std::string suffix = "." + extension;
    for (const auto& entry : entries) {
        if (entry.attributes & torvbase::platform::AttrFolder)
            continue;
        const std::string& name = entry.name;
        // The name must be longer than the suffix, which also keeps the substr start from wrapping
        // below zero. For extension "epd", "A.EPD" is kept and a file named just ".epd" is
        // skipped.
        if (name.size() <= suffix.size() ||
            !apptext::EqualsNoCase(std::string_view(name).substr(name.size() - suffix.size()), suffix))
            continue;
        std::string path = folder;
        // No second slash is added after a folder such as "/". An empty folder yields bare names,
        // although "." was listed.
        if (!path.empty() && path.back() != '/')
            path += '/';
        paths.push_back(path + name);
    }
    return paths;
}

}  // namespace trvChess::files
