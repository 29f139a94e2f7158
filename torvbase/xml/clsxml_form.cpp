// Text form files ("dfm"): the whole object tree, and the data fields of one
// table object for the vx: directives.
#include <string>
#include <utility>
#include <vector>

#include "torvbase/xml/clsxml.h"
#include "torvbase/xml/clsxml_context.h"

namespace torvbase {

using text::EqualsNoCase;
using text::ToCls;
using xmldetail::Trim;
using text::View;

namespace {

// Lines cut at line feeds, a CR before the feed removed.
std::vector<std::string_view> Lines(std::string_view text) {
    // The views point into the caller's text, which must outlive them. A last line without a feed
    // is still returned, while a feed at the very end adds no empty line.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == text.npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

char Closer(char open) { return open == '(' ? ')' : open == '{' ? '}'
                                                                : '>'; }

}  // namespace

// Adds to the children already present and does not clear them. Returns 0 when the file can't be
// read and -1 otherwise, even when objects are left open at the end.
int clsXML::LoadFormFile(const clsString& fileName, bool keepData) {
    std::string text;
    if (!xmldetail::ReadFileText(View(fileName), text)) {
        xmldetail::ConsoleLine("# file not found: " + std::string(View(fileName)));
        return 0;
    }
    std::vector<clsXML*> stack;  // enclosing elements; null stands for this node
    clsXML* current = nullptr;
    bool inList = false;
    bool inData = false;
    // Steps out one level. With nothing on the stack it falls back to this node, so a surplus
    // "end" leaves reading at the top.
    auto pop = [&] {
        if (stack.empty()) {
            current = nullptr;
        } else {
            current = stack.back();
            stack.pop_back();
        }
    };
    auto push = [&](clsXML* next) {
        stack.push_back(current);
        current = next;
    };

    for (std::string_view raw : Lines(text)) {
        const std::string_view line = Trim(raw);
        const std::size_t blank = line.find(' ');
        std::string_view word = line.substr(0, blank);
        const std::string_view rest = blank == line.npos ? std::string_view() : line.substr(blank + 1);
        // A collection closes on the line of its last item, as "end>". This pop leaves the item,
        // and the remaining "end" then pops the collection below, so one line goes up two levels.
        if (!word.empty() && word.back() == '>') {
            pop();
            word.remove_suffix(1);
        }
        clsXML* target = current ? current : this;

        // "object Button1: TButton" becomes an element TButton with the attribute Name set to
        // Button1. Without a colon, the whole rest is the name.
        if (EqualsNoCase(word, "object") || EqualsNoCase(word, "inherited") || EqualsNoCase(word, "item")) {
            const std::size_t colon = rest.find(':');
            const std::string_view objectName = Trim(rest.substr(0, colon));
            std::string className(colon == rest.npos ? std::string_view() : Trim(rest.substr(colon + 1)));
            // A bare "item" line has no class: inside a block named Columns it becomes
            // "Columns.item".
            if (className.empty() && current) className = std::string(View(current->Name)) + ".item";
            clsXML* element = target->AddChild(kElement, ToCls(className));
            if (!objectName.empty()) element->Attributes.Set(ToCls("Name"), ToCls(objectName), false);
            if (EqualsNoCase(word, "inherited")) element->Attributes.Set(ToCls("Inherited"), ToCls("true"), false);
            push(element);
            continue;
        }
        if (EqualsNoCase(word, "end")) {
            pop();
            continue;
        }
        if (!inList && !inData) {
            const std::size_t eq = line.find('=');
            if (eq == line.npos) continue;
            const std::string_view key = word.find('=') == word.npos ? word : Trim(line.substr(0, eq));
            const std::string_view value = Trim(line.substr(eq + 1));
            if (value.empty()) continue;
            // Just strings, sets and blocks make nodes; a plain value such as 8 or True is
            // dropped. The outer pair of characters is cut: [a, b] is stored as a, b.
            if (value[0] == '\'' || value[0] == '[') {
                clsXML* property = target->AddChild(kTextElement, ToCls(key));
                if (value.size() >= 2) property->Text = ToCls(value.substr(1, value.size() - 2));
            } else if (value[0] == '(' || value[0] == '{' || value[0] == '<') {
                clsXML* block = target->AddChild(kElement, ToCls(key));
                // A list, collection or data block that closes on its own
                // line ends there.
                if (value.size() >= 2 && value.back() == Closer(value[0])) continue;
                // The flags decide how the following lines are read. A "<" block sets neither, so
                // its item lines go through the object branch above.
                inList = value[0] == '(';
                inData = value[0] == '{';
                push(block);
            }
            continue;
        }
        bool ends = false;
        // The last entry shares its line with the closer: "10)" stores 10 and then leaves the
        // block.
        if (!word.empty() && (word.back() == '}' || word.back() == ')' || word.back() == ']')) {
            word.remove_suffix(1);
            ends = true;
        }
        // List entries are kept in either case, data lines just with keepData. The closer is
        // tested outside this condition, so skipped data still ends its block.
        if (inList || keepData) {
            clsXML* item = inList ? target->AddChild(kElement, ToCls("item")) : target->AddChild(kCData, clsString());
            item->Text = ToCls(word);
        }
        if (ends) {
            inList = inData = false;
            pop();
        }
    }
    return -1;
}

void clsXML::ImportFormTable(const clsString& text, const clsString& table) {
    // Compared with the whole trimmed line, ignoring case but not spacing: for the table Orders it
    // is "object Orders: TTable".
    const std::string header = "object " + std::string(View(table)) + ": TTable";
    std::vector<std::pair<std::string, std::string>> field;  // properties of the current field
    auto get = [&](std::string_view key) {
        for (const auto& kv : field)
            if (EqualsNoCase(kv.first, key)) return kv.second;
        return std::string();
    };
    int state = 0;  // 0 looking for the table, 2 between fields, 3 in a field
    std::size_t tableIndent = 0;
    for (std::string_view line : Lines(View(text))) {
        std::size_t indent = 0;
        while (indent < line.size() && line[indent] == ' ') ++indent;
        const std::string_view trimmed = Trim(line);
        if (state == 0) {
            if (EqualsNoCase(trimmed, header)) {
                tableIndent = indent;
                state = 2;
            }
        } else if (state == 2) {
            const std::string_view word = trimmed.substr(0, trimmed.find(' '));
            if (!EqualsNoCase(word, "object")) continue;
            // Indentation marks the extent of the table: with the table at 2 and its fields at 4,
            // an object at 2 ends the import. The table's own property lines were skipped by the
            // test before.
            if (indent <= tableIndent) break;  // the table is over
            field.clear();
            const std::size_t colon = trimmed.find(':', word.size());
            std::string_view cls = colon == trimmed.npos ? std::string_view() : Trim(trimmed.substr(colon + 1));
            // "TIntegerField" -> "integer": drop the leading letter and "Field".
            std::string type = cls.size() > 6 ? xmldetail::ToLower(cls.substr(1, cls.size() - 6)) : std::string();
            // A class name of six characters or fewer leaves the type empty. TAutoIncField arrives
            // here as "autoinc".
            if (type == "autoinc")
                type = "integer";
            else if (type == "bcd")
                type = "currency";
            // Stored first, so get finds it before a later property line of the same name.
            field.emplace_back("FieldType", type);
            state = 3;
        } else {
            const std::size_t eq = trimmed.find('=');
            const std::string_view key = Trim(trimmed.substr(0, eq));
            const std::string_view after = eq == trimmed.npos ? std::string_view() : trimmed.substr(eq + 1);
            if (EqualsNoCase(key, "end")) {
                const std::string kind = get("FieldKind");
                // A field without a kind counts as a data field; other kinds add no child.
                if (kind.empty() || EqualsNoCase(kind, "fkData")) {
                    clsXML* f = AddChild(kEmptyElement, ToCls("field"));
                    f->Attributes.Set(ToCls("id"), ToCls(get("FieldName")), false);
                    f->Attributes.Set(ToCls("type"), ToCls(get("FieldType")), false);
                }
                field.clear();
                state = 2;
            } else if (EqualsNoCase(key, "FieldName")) {
                std::string name;
                const std::size_t q1 = after.find('\'');
                // Without this guard, a missing first quote would make q1 + 1 wrap to 0. A name
                // without both quotes stays empty.
                const std::size_t q2 = q1 == after.npos ? after.npos : after.find('\'', q1 + 1);
                if (q2 != after.npos) name = std::string(after.substr(q1 + 1, q2 - q1 - 1));
                if (name.size() >= 2 && name[0] == 'I' && name[1] == 'd') name[0] = 'i';
                field.emplace_back("FieldName", name);
            } else {
                field.emplace_back(std::string(key), std::string(Trim(after)));
            }
        }
    }
}

}  // namespace torvbase
