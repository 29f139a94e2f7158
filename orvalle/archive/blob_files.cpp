// Blob files and the message log of the archive.
#include "orvalle/archive/blob.h"
#include "orvalle/archive/clsarchivio.h"
#include "torvbase/platform/filesystem.h"

#include <cstdio>

namespace orvalle {

namespace {

// The "CryptCode" of the row set's current row; 0 without one.
int CryptCode(const clsRowSet& rows) {
    if (rows.GetCurrentRow() < 0) return 0;
    return rows.GetFieldInt(rows.GetFieldIndex("CryptCode"), CurrentRow, 0);
}

// Empty content skips the write and still leaves an empty file. Close comes first in the return,
// so it runs even after a failed write, and its own failure fails the save.
bool WriteWholeFile(const clsString& path, const clsString& content) {
    torvbase::clsFile file;
    if (!file.Open(path, "wb")) return false;
    const std::size_t n = static_cast<std::size_t>(content.Length());
    const bool written = n == 0 || file.Write(content.GetText(), n) == n;
    const bool ok = written && !file.HasError();
    return file.Close() && ok;
}

}  // namespace

// The identifier is written as eight upper-case hex digits, filled from the right: 0x1A2B gives
// "00001A2B". Without a blob folder the name is relative to the working folder.
clsString clsArchivio::BlobFileName(uint32_t id) const {
    char digits[9] = "00000000";
    for (int i = 7; i >= 0 && id != 0; --i, id >>= 4) digits[i] = "0123456789ABCDEF"[id & 0xF];
    const clsString name = m_archiveNumberText + "_" + digits + ".blb";
    if (m_blobFolder.IsEmpty()) return name;
    return clsString::CombinePath(m_blobFolder, name);
}

// Saving and loading must both build the key here. The row's code leads the shared setting, so
// rows with different codes get different keys.
clsString clsArchivio::BlobKeyText(int cryptCode) const { return clsString(cryptCode) + BlobKeySetting; }

bool clsArchivio::SaveBlob(clsRowSet& rows, const clsBlob& blob) {
    const int code = CryptCode(rows);
    // The caller's content stays as it is; a copy is scrambled.
    clsString content = blob.Content;
    if (code != 0) content.Scramble(BlobKeyText(code));
    return WriteWholeFile(BlobFileName(blob.Id), content);
}

bool clsArchivio::LoadBlob(clsRowSet& rows, clsBlob& blob) {
    // Cleared first, so a failed load does not leave old content in the blob.
    blob.Content.Clear();
    const clsString path = BlobFileName(blob.Id);
    torvbase::clsFile probe;
    if (!probe.Open(path, "rb")) return false;
    probe.Close();
    blob.Content.LoadFromFile(path);
    const int code = CryptCode(rows);
    // The row set must stand on a row with the CryptCode used at the save, or the text comes out
    // garbled.
    if (code != 0) blob.Content.Unscramble(BlobKeyText(code));
    return true;
}

bool clsArchivio::DeleteBlob(clsRowSet& rows) {
    const int id = rows.GetCurrentRow() < 0 ? 0 : rows.GetFieldInt(rows.GetFieldIndex("idBlob"), CurrentRow, 0);
    // The file goes first; if it cannot be removed, the row stays and still names it.
    if (!torvbase::platform::RemoveFile(BlobFileName(static_cast<uint32_t>(id)).GetText())) return false;
    rows.DeleteRow(CurrentRow);
    return true;
}

void clsArchivio::Log(const clsString& text) {
    while (m_log.GetCount() >= LogLineLimit) m_log.RemoveAt(0);
    m_log.Add(text);
    // The whole file is rewritten for each message, so lines dropped from the list leave the file
    // too.
    m_log.SaveLines(LogFileName, "\r\n");
}

}  // namespace orvalle
