// Writing the archive file: header, one record per table of the system user,
// end marker. Every write is checked: a save that could not write all of its
// bytes, or close the file, reports failure.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "orvalle/archive/archive_file.h"
#include "orvalle/archive/clsarchivio.h"
#include "orvalle/archive/clsuser.h"
#include "torvbase/clsstring_ascii.h"
#include "torvbase/platform/filesystem.h"

namespace orvalle {

namespace {

// A name is taken by anything that stands there, a dangling link included.
bool NameTaken(const clsString& path) {
    return torvbase::platform::PathTaken(path.GetText());
}

// A regular file itself, not through a link.
bool IsRegularFile(const clsString& path) {
    return torvbase::platform::IsRegularFileItself(path.GetText());
}

bool IsLink(const clsString& path) {
    return torvbase::platform::IsLink(path.GetText());
}

int LastIndex(const clsString& text, char c) {
    for (int i = text.Length() - 1; i >= 0; --i) {
        if (text.GetText()[i] == c) return i;
    }
    return -1;
}

// Collects the success of a sequence of writes.
struct Writer {
    torvbase::clsFile& file;
    int key;
    bool ok = true;

    void Int(uint32_t value) { ok = file.WriteVarUInt(value) > 0 && ok; }
    void Text(const clsString& text) { ok = file.WriteText(key, text) && ok; }
};

int CompareNames(const clsRowSet* a, const clsRowSet* b) {
    const clsString& x = a->Definition().TableName;
    const clsString& y = b->Definition().TableName;
    const int n = std::min(x.Length(), y.Length());
    const int c = n > 0 ? torvbase::ascii::CaseCompareN(x.GetText(), y.GetText(), n) : 0;
    return c != 0 ? c : x.Length() - y.Length();
}

}  // namespace

clsString BackupFileName(const clsString& path, int saveCounter) {
    clsString candidate = path;
    for (int n = 1; NameTaken(candidate); ++n) {
        // Only a "." of the file-name part ends the stem.
        const int slash = std::max(LastIndex(candidate, '/'), LastIndex(candidate, '\\'));
        const int dot = LastIndex(candidate, '.');
        if (dot > slash) candidate = candidate.Left(dot);
        candidate += ".~";
        candidate += clsString(saveCounter);
        candidate += "_";
        candidate += clsString(n);
    }
    return candidate;
}

namespace {

// The folder a path names its file in; empty for the current folder.
std::string FolderPart(const clsString& path) {
    const std::string p = torvbase::platform::NativePath(path.GetText());
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

bool clsArchivio::SaveAs(const clsString& path) {
    m_formatVersion = FormatVersion;
    m_archiveKey = ArchiveKeySetting;
    m_saveWord = 1;
    if (!path.IsEmpty()) {
        m_filePath = path;
        m_headerWord = 0;
    }
    if (m_filePath.IsEmpty()) return false;
    m_file.Close();
    // Only a regular file (or a link, which is replaced, never followed)
    // stands where the archive goes: never a device, a folder or a pipe.
    if (!torvbase::platform::MayReplaceAt(torvbase::platform::NativePath(m_filePath.GetText()))) return false;

    // The archive is written whole under a new name of its own (created, so
    // no link is followed), held as being written, put on the disk, then put
    // in place while still held, so that no cleanup of another program takes it.
    torvbase::platform::RemoveLeftTemporaries(torvbase::platform::NativePath(m_filePath.GetText()));
    clsString temporary;
    bool opened = false;
    for (int attempt = 0; attempt < 20 && !opened; ++attempt) {
        temporary = torvbase::platform::NameBeside(torvbase::platform::NativePath(m_filePath.GetText())).c_str();
        opened = m_file.Open(temporary, "wbx");
        if (opened && !torvbase::platform::HoldTemporary(m_file.Handle, temporary.GetText())) {
            m_file.Close();  // a cleanup took it: another name
            opened = false;
        }
    }
    if (!opened) return false;
    bool ok = WriteArchive() && torvbase::platform::SyncStream(m_file.Handle);
    if (ok) ok = PutInPlace(temporary);
    if (!ok) torvbase::platform::RemoveFile(temporary.GetText());
    // Its bytes are on the disk (SyncStream): the close has nothing left to fail.
    m_file.Close();
    return ok;
}

bool clsArchivio::PutInPlace(const clsString& written) {
    // Programs saving into one folder take turns: each keeps the file before
    // it under a backup name of its own.
    const torvbase::platform::FolderLock lock(FolderPart(m_filePath), 10000);
    if (!lock.Taken()) return false;
    clsString backup;
    if (NameTaken(m_filePath)) {
        if (!IsRegularFile(m_filePath) && !IsLink(m_filePath)) return false;
        backup = BackupFileName(m_filePath, m_saveCounter);
        if (backup == m_filePath) return false;
        // A second name for the old file keeps it in place until the new one
        // replaces it; where names cannot be added it is moved aside.
        if (!torvbase::platform::AddFileName(m_filePath.GetText(), backup.GetText()) &&
            !torvbase::platform::RenameFile(m_filePath.GetText(), backup.GetText()))
            return false;
    }
    if (torvbase::platform::RenameFile(written.GetText(), m_filePath.GetText())) {
        torvbase::platform::SyncFolderOf(torvbase::platform::NativePath(m_filePath.GetText()));
        return true;
    }
    if (!backup.IsEmpty() && !NameTaken(m_filePath)) torvbase::platform::RenameFile(backup.GetText(), m_filePath.GetText());
    return false;
}

bool clsArchivio::Save() {
    m_file.Close();
    if (!m_file.Open(m_filePath, "wb")) return false;
    return WriteArchive();
}

bool clsArchivio::WriteArchive() {
    Writer w{m_file, m_archiveKey};
    w.Int(ArchiveFileMagic);
    w.Int(static_cast<uint32_t>(m_formatVersion));
    w.Int(static_cast<uint32_t>(m_headerWord));
    w.Int(static_cast<uint32_t>(m_saveCounter + 1));
    w.Int(m_archiveNumber);
    const int elements = m_pageArray.GetCount();
    w.Int(static_cast<uint32_t>(elements));
    for (int i = 0; i < elements; ++i) {
        unsigned int value = 0;
        w.Int(m_pageArray.GetAt(i, value) ? value : 0xFFFFFFFFu);
    }

    // Tables with a name, in name order (case ignored).
    std::vector<clsRowSet*> tables;
    if (m_systemUser) {
        const auto& collection = m_systemUser->Tables();
        for (int i = 0; i < collection.GetCount(); ++i) {
            clsRowSet* rows = collection.GetItemAt(i);
            if (rows && !rows->Definition().TableName.IsEmpty()) tables.push_back(rows);
        }
    }
    std::stable_sort(tables.begin(), tables.end(),
                     [](const clsRowSet* a, const clsRowSet* b) { return CompareNames(a, b) < 0; });
    w.Int(static_cast<uint32_t>(tables.size()));
    w.Int(static_cast<uint32_t>(m_saveWord));
    for (clsRowSet* rows : tables) {
        const int folder = rows->Definition().FolderCode;
        if (folder == 2 || folder == 5) {
            w.Int(SkippedTableMarker);
        } else {
            const bool withRows = folder == 0 || folder == 1 || folder == 4;
            w.ok = rows->WriteToFile(&m_file, m_archiveKey, !withRows) && w.ok;
        }
    }
    w.Int(ArchiveEndMarker);
    return w.ok && !m_file.HasError();
}

bool clsRowSet::WriteToFile(torvbase::clsFile* file, int key, bool withoutRows) const {
    const clsTableDefinition& d = m_definition;
    if (!file || d.TableName.IsEmpty()) return false;
    int saved = 0;
    if (!withoutRows) {
        for (int i = 0; i < m_rows.Count; ++i) {
            const clsRow* row = m_rows.Items[i];
            if (row && !row->IsMarked() && !row->IsDeleted()) ++saved;
        }
    }
    clsString fields, descriptors, formulas;
    d.GetFieldList(fields);
    d.GetDescriptorsText(descriptors);
    d.GetFormulasText(formulas);

    uint32_t flags = 0x2;
    if (!d.OrderText.IsEmpty()) flags |= 0x1;
    if (d.AutoNumberField >= 0) flags |= 0x8;
    if (!d.KeyFields.IsEmpty()) flags |= 0x20;
    if (d.FilterOn != 0) flags |= 0x40;
    if (!d.DatabaseName.IsEmpty()) flags |= 0x80;
    if (d.PassThrough) flags |= 0x100;
    if (!descriptors.IsEmpty()) flags |= 0x200;
    if (!d.LookupFields.IsEmpty()) flags |= 0x400;
    if (!formulas.IsEmpty()) flags |= 0x800;

    Writer w{*file, key};
    w.Int(TableRecordMagic);
    w.Int(flags);
    w.Text(d.TableName);
    w.Int(static_cast<uint32_t>(d.FieldCount()));
    w.Int(static_cast<uint32_t>(saved));
    w.Text(fields);
    w.Text(d.TypeLetters);
    if (!withoutRows) {
        for (int i = 0; i < m_rows.Count; ++i) {
            const clsRow* row = m_rows.Items[i];
            if (row && !row->IsMarked() && !row->IsDeleted()) w.ok = row->WriteBinary(key, *file, false) && w.ok;
        }
    }
    w.Int(static_cast<uint32_t>(d.FolderCode));
    if (flags & 0x1) w.Text(d.OrderText);
    for (int i = 0; i < d.FieldCount(); ++i) {
        const int width = i < d.FieldWidths.GetCount() ? d.FieldWidths.GetAt(i) : 0;
        w.Int(static_cast<uint32_t>(width >= 1 && width <= 700 ? width : 80));
    }
    if (flags & 0x8) {
        w.Int(static_cast<uint32_t>(d.AutoNumberField));
        w.Int(static_cast<uint32_t>(d.AutoNumberCounter));
    }
    if (flags & 0x20) w.Text(d.KeyFields);
    if (flags & 0x40) w.Text(d.FilterFormula);
    if (flags & 0x80) w.Text(d.DatabaseName);
    if (flags & 0x200) w.Text(descriptors);
    if (flags & 0x400) w.Text(d.LookupFields);
    if (flags & 0x800) w.Text(formulas);
    w.Int(TableRecordEnd);
    return w.ok;
}

}  // namespace orvalle
