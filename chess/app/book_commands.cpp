// Console commands that load, save, list, merge and sort opening books.
#include <cstdint>
#include <memory>
#include <vector>

#include "chess/app/application.h"
#include "chess/app/folder_files.h"
#include "chess/app/text_util.h"
#include "chess/engines/engine_interface.h"
#include "chess/engines/engine_velmora.h"
#include "chess/games/pgn_file.h"
#include "torvbase/clstsafeoutput.h"
#include "torvbase/platform/filesystem.h"
#include "torvbase/text.h"

namespace trvChess {

using namespace apptext;
using torvbase::text::ToCls;
using torvbase::text::View;

namespace {

// The text after the last "." of the file name replaced (appended when the
// name has none). Paths of a folder listing have "/" as their only separator.
std::string WithExtension(const std::string& path, const std::string& extension) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + "." + extension;
    return path.substr(0, dot + 1) + extension;
}

std::string FileNameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

using BookPtr = std::unique_ptr<clsBook>;

std::string Count(const clsBook& book) {
    return std::to_string(book.GetCount());
}

// The line that names a game that could not be read to its end, and where
// it stopped: a game skipped whole names its line only, a comment left open
// after the place where the game stopped has no move number.
std::string StopLine(const clsPGNFile::Stop& stop) {
    const std::string game = "game " + std::to_string(stop.game);
    const clsGame::StopInfo& where = stop.where;
    const std::string reason = clsGame::StopReasonText(where.reason);
    if (where.reason == clsGame::StopReason::BadPosition)
        return game + " skipped: " + reason + ": " + where.move + " (line " + std::to_string(stop.line) + ")";
    const std::string place = " (line " + std::to_string(stop.line) + ", byte " + std::to_string(where.offset) + " of the game)";
    if (where.moveNumber == 0)
        return game + ": " + where.move + ": " + reason + place;
    return game + " read up to move " + std::to_string(where.moveNumber) + (where.whiteMoves ? ". " : "... ") +
           where.move + ": " + reason + place;
}

// The lines that name the games of a file that could not be read to their
// end, and the stretches passed over.
std::vector<std::string> StopLines(const clsPGNFile& reader) {
    std::vector<std::string> lines;
    int listed = 0;  // games; one may have two stops
    for (std::size_t i = 0; i < reader.Stops.size(); ++i) {
        const clsPGNFile::Stop& stop = reader.Stops[i];
        lines.push_back(StopLine(stop));
        if (i == 0 || reader.Stops[i - 1].game != stop.game) ++listed;
    }
    const int more = reader.StoppedGames - listed;
    if (more > 0) lines.push_back(std::to_string(more) + " more games read only in part");
    for (const pgn::GameStream::Skipped& skip : reader.PassedOver)
        lines.push_back("passed over " + std::to_string(skip.bytes) + " bytes from line " + std::to_string(skip.line) +
                        ": no game ends in them");
    return lines;
}

}  // namespace

void clsChessApplication::CmdLoadBook(std::string_view rest) {
    WordReader words(rest);
    std::string file = words.Next();
    int limit = LeadingInt32(words.Next());
    if (file.empty())
        file = defaultBook;
    if (file.empty()) {
        Message("loadbook book [limit]");
        Message("book: filename.vbk");
        Message("limit: load only positions played more than 'limit' times");
        return;
    }
    Message("wait...");
    AbandonSearch();  // the search reads the book
    clsBook& book = m_engine->Book;
    if (!book.ReloadFromFile(ToCls(file), limit))
        Message("error loading " + file);
    else
        Message("book " + file + " loaded with " + Count(book) + " positions");
}

void clsChessApplication::CmdSaveBook(std::string_view rest) {
    WordReader words(rest);
    std::string file = words.Next();
    int limit = LeadingInt32(words.Next());
    if (file.empty()) {
        Message("savebook book [limit]");
        Message("book: filename.vbk");
        Message("limit: save only positions played more than 'limit' times");
        return;
    }
    Message("wait...");
    AbandonSearch();
    if (!m_engine->Book.SaveToFile(ToCls(file), limit))
        Message("error saving " + file);
    else
        Message("book " + file + " saved");
}

void clsChessApplication::CmdListBook() {
    AbandonSearch();
    m_engine->ListBookEntries();
}

void clsChessApplication::CmdBuildBooks(const torvbase::clsString& line) {
    auto usage = [this] {
        Message("buildbooks path_of_pgn_files moves_count [type]");
        Message("buildbooks d:\\games d:\\velmora\\velmora.vbk 10");
        Message("type: 0=book, 1=extract FEN");
        Message("NB: use \"path\" if you want to use path with embedded spaces");
    };
    // The folder may be quoted to hold blanks; the other words are plain.
    // Runs of blanks separate words, before the folder too.
    int pos = 0;
    torvbase::clsString folderWord = line.NextToken(' ', pos, true, true);
    if (folderWord.IsEmpty()) {
        usage();
        return;
    }
    folderWord.TrimChar('"', true, false);
    const std::string folder = torvbase::text::ToStd(folderWord);
    const std::vector<std::string_view> words =
        Words(pos < 0 ? std::string_view() : View(line).substr(static_cast<size_t>(pos)));
    const int movesCount = words.empty() ? 50 : LeadingInt32(words[0]);
    const bool statistics = words.size() > 1 && LeadingInt32(words[1]) == 1;
    // 0 reads whole games; a count below it would build an empty book over
    // the one there.
    if (movesCount < 0) {
        usage();
        return;
    }

    // A mistyped folder is said, not read as an empty one.
    switch (files::CheckFolder(folder)) {
        case files::FolderProblem::Missing:
            Message("can't read folder " + folder + ": it does not exist");
            return;
        case files::FolderProblem::NotAFolder:
            Message("can't read folder " + folder + ": it is not a folder");
            return;
        case files::FolderProblem::Ok:
            break;
    }
    const std::vector<std::string> files = files::ListFolder(folder, "pgn");
    // The games are replayed on an own engine of the command's own: the
    // books are right whichever engine is current, and the current engine's
    // position and the shared table stay untouched.
    clsEngineVelmora replayer(nullptr, "Velmora", nullptr);
    int64_t total = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& path = files[i];
        Message("reading file " + std::to_string(i + 1) + " of " + std::to_string(files.size()) + " : " +
                FileNameOf(path));
        clsPGNFile reader;
        const int games = reader.ParseFile(ToCls(path), &replayer, movesCount, statistics);
        if (reader.OutOfMemory) {
            // The books written before stay; this file's is not written.
            Message("can't read " + path + ": the memory ran out (its positions are too many)");
            continue;
        }
        if (reader.ReadFailed) {
            Message("can't read " + path);
            continue;
        }
        total += games;
        for (const std::string& line : StopLines(reader)) Message(line);
        if (reader.StatisticsFailed)
            Message("can't save " + torvbase::text::ToStd(clsPGNFile::StatisticsPath(ToCls(path))));
        const std::string book = WithExtension(path, "vbk");
        Message("saving book " + Quote(book, '\'') + " with " + Count(reader.Book) + " positions");
        if (!reader.Book.SaveToPath(book, 0))
            Message("can't save " + book);
    }
    Message(std::to_string(total) + " games parsed!");
}

void clsChessApplication::CmdMergeBooks(std::string_view rest) {
    WordReader words(rest);
    std::string folder = words.Next();
    std::string target = words.Next();
    words.Next();  // the limit of the usage line: every book is merged whole
    if (folder.empty() || target.empty()) {
        Message("mergebooks books_path new_book.vbk [limit]");
        Message("merge .vbk book files into new_book.vbk file");
        return;
    }
    auto total = std::make_unique<clsBook>();
    int books = 0;
    for (const std::string& path : files::ListFolder(folder, "vbk")) {
        if (EqualsNoCase(path, torvbase::platform::NativePath(target.c_str())))
            continue;
        ++books;
        clsBook work;
        work.LoadFromPath(path, 0);
        Message("merging " + Count(work) + " positions from " + path);
        BookPtr merged(total->MergeWith(work));
        if (!merged) {
            Message("error merging books");
            return;
        }
        Message("total positions " + Count(*merged));
        total = std::move(merged);
    }
    // No book to merge (a mistyped folder, say): the target stays as it is
    // rather than being replaced by an empty book.
    if (books == 0) {
        Message("no books to merge in " + folder + ": " + target + " left unchanged");
        Message("done");
        return;
    }
    Message("saving " + Count(*total) + " positions in " + target);
    if (!total->SaveToFile(ToCls(target), 0))
        Message("can't save " + target);
    Message("done");
}

void clsChessApplication::CmdConvertBooks() {
    if (bookFolder.empty()) {
        Message("filterbooks books_path filter_options");
        Message("sort .vbk book files into new_book.vb2 file");
        Message("filter options will be available in the future");
        return;
    }
    std::vector<std::string> files = files::ListFolder(bookFolder, "vbk");
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& path = files[i];
        Message("reading book " + std::to_string(i + 1) + " of " + std::to_string(files.size()) + " : " +
                FileNameOf(path));
        clsBook first;
        first.LoadFromPath(path, 0);
        std::string second = WithExtension(path, "vb2");
        first.SaveToPath(second, 0);
        // An empty line and "test" as messages: every line reaches the GUI in its protocol's form.
        Message("");
        Message("test");
        clsBook again;
        again.LoadFromPath(second, 0);
        std::string third = WithExtension(second, "vb3");
        again.SaveToPath(third, 0);
        std::vector<std::uint8_t> a, b;
        bool readA = torvbase::platform::ReadRegularFile(second, a) && !a.empty();
        bool readB = torvbase::platform::ReadRegularFile(third, b) && !b.empty();
        // byte for byte: the books are binary
        Message(readA && readB && a == b ? "ok" : "bad saved book!");
    }
}

}  // namespace trvChess
