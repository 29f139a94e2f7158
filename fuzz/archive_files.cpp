// Bytes as the archive reads them: a blob file loaded plain and scrambled,
// the same bytes read as row records of a table with a field of every type,
// and the input's lines computed by the calculator's user. The archive lives
// in a temporary folder, so anything a formula writes stays there.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "orvalle/archive/clsarchivio.h"
#include "orvalle/archive/clsrow.h"
#include "orvalle/archive/clsuser.h"

namespace {

struct Setup {
    orvalle::clsArchivio archive;
    int plain = -1;
    int scrambled = -1;

    Setup() {
        const auto folder =
            std::filesystem::temp_directory_path() / ("velmora_archive_fuzz_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
        archive.ExecuteOnce("insert into ZSYSBLOBS(idBlob,Type,FileName,CryptCode,BlobID) values(1,0,'a',0,0)");
        archive.ExecuteOnce("insert into ZSYSBLOBS(idBlob,Type,FileName,CryptCode,BlobID) values(2,0,'b',7,0)");
        plain = archive.Execute("select * from ZSYSBLOBS where idBlob=1", 0);
        scrambled = archive.Execute("select * from ZSYSBLOBS where idBlob=2", 0);
        archive.CreateTable(orvalle::clsTableDefinition("Cells", "a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s,t",
                                                        "LTDFUBCHISltdfubchis", "", "", torvbase::clsString(), 1, -1,
                                                        0, torvbase::clsString(), ""));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 14) return 0;
    static Setup s;
    orvalle::clsArchivio& a = s.archive;
    {
        std::ofstream out(a.BlobFileName(1).GetText(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::filesystem::copy_file(a.BlobFileName(1).GetText(), a.BlobFileName(2).GetText(),
                               std::filesystem::copy_options::overwrite_existing);
    orvalle::clsBlob blob{1, ""};
    a.LoadBlob(*a.GetRows(s.plain), blob);
    if (blob.Content.Length() != static_cast<int>(size)) __builtin_trap();
    blob.Id = 2;
    a.LoadBlob(*a.GetRows(s.scrambled), blob);

    // Row records, as many as the bytes hold.
    orvalle::clsRowSet* cells = a.LookupTable("Cells");
    torvbase::clsFile file;
    if (cells && file.Open(a.BlobFileName(1), "rb")) {
        // A stored text longer than the limit is refused by an exception.
        try {
            for (int i = 0; i < 64; ++i) {
                orvalle::clsRowData row(cells);
                if (!row.ReadBinary(i % 2 ? 0 : a.ArchiveKeySetting, file, i % 3 == 0)) break;
            }
        } catch (const char*) {
        }
        file.Close();
    }

    // Lines for the calculator.
    orvalle::clsUser* user = a.CurrentUser();
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    for (int lines = 0; user && start < input.size() && lines < 16; ++lines) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        torvbase::clsString line;
        line.Assign(static_cast<int>(end - start), input.data() + start, 0);
        torvbase::clsString error;
        user->ComputeText(line, false);
        user->GetErrorText(error);
        start = end + 1;
    }
    return 0;
}
