// clsUser: a user of an archive, which is an expression parser bound to it.
// It lists the stored tables registered with it and the handles of the
// statement results made while it was the current user.
#pragma once

#include "orvalle/archive/clsrowset.h"
#include "orvalle/parser/parser.h"
#include "torvbase/clscollection.h"
#include "torvbase/clscstrings.h"

namespace orvalle {

class clsArchivio;

class clsUser : public clsParser {
public:
    clsUser(clsArchivio* archive, int index);
    ~clsUser() override;

    clsArchivio* Archive() const { return m_archive; }
    int Index() const { return m_index; }
    // Tables by name, not owned (the archive's row-set list owns them).
    clsCollection<clsRowSet>& Tables() { return m_tables; }
    const clsCollection<clsRowSet>& Tables() const { return m_tables; }
    clsCInts& OpenHandles() { return m_openHandles; }

private:
    clsArchivio* m_archive;
    int m_index;
    clsCollection<clsRowSet> m_tables;
    clsCInts m_openHandles;
};

}  // namespace orvalle
