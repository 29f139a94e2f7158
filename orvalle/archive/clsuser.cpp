/*
 * Binds a parser to an archive under an index and, when destroyed, has that archive close the
 * handles still listed.
 */
#include "orvalle/archive/clsuser.h"

#include <vector>

#include "orvalle/archive/clsarchivio.h"

namespace orvalle {

clsUser::clsUser(clsArchivio* archive, int index) : clsParser(archive), m_archive(archive), m_index(index) {
    m_tables.SetOwnsItems(false);
}

clsUser::~clsUser() {
    // Close from a copy: closing edits the list.
    std::vector<int> handles;
    for (int i = 0; i < m_openHandles.Count; ++i)
        if (m_openHandles.clsPCollection<int>::GetAt(i)) handles.push_back(m_openHandles.GetAt(i));
    // Emptied first, so closing finds no entry to edit.
    m_openHandles.Clear(false);
    if (m_archive)
        for (int h : handles) m_archive->CloseHandle(h);
}

}  // namespace orvalle
