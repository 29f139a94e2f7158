// Sorted and joined results against a plain reading of their rules: a
// stable sort that compares two rows field by field, and the merge that
// walks both sorted sides one step at a time. Random tables mix letter
// case, long texts with one prefix, NUL bytes, NaN and -0, keys of two
// classes, deleted and marked rows.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "archive_fixture.h"
#include "orvalle/fields/clstfield.h"

using namespace archive_test;
using orvalle::clsField;
using orvalle::clsRow;

namespace {

using Fields = std::vector<const clsField*>;

// How a row compares one of its fields with another row's.
int FieldOrder(const clsField* f, const clsField* g) {
    // A missing field comes before one that exists, and two missing ones are equal. The field
    // classes may differ, which the join tests need for a number against a text.
    if (f && g) return orvalle::CompareFieldsAcross(f, g);
    return f ? 1 : (g ? -1 : 0);
}

struct Key {
    int field;
    bool descending;
};

void StableSort(std::vector<Fields>& rows, const std::vector<Key>& keys) {
    // The stable sort keeps rows with equal keys in the order they came in. The tests rely on
    // this, since they compare the order of tied rows as well as the rows themselves.
    std::stable_sort(rows.begin(), rows.end(), [&](const Fields& a, const Fields& b) {
        for (const Key& k : keys) {
            int c = FieldOrder(a[static_cast<size_t>(k.field)], b[static_cast<size_t>(k.field)]);
            // Turning the sign reverses the unequal rows and leaves ties at 0, so tied rows keep
            // their forward order even under "desc".
            if (k.descending) c = -c;
            if (c != 0) return c < 0;
        }
        return false;
    });
}

// The live rows of a table, in slot order.
std::vector<Fields> Live(clsRowSet* t) {
    // The vectors hold pointers to the fields of the table's own rows, so they stay good as long
    // as those rows are not changed or removed. An emptied slot gives a null row and is passed
    // over like a deleted or marked one.
    std::vector<Fields> out;
    for (int r = 0; r < t->RowCount(); ++r) {
        const clsRow* row = t->RowAt(r);
        if (!row || row->IsDeleted() || row->IsMarked()) continue;
        Fields f;
        for (int k = 0; k < t->GetFieldCount(); ++k) f.push_back(row->FieldAt(k));
        out.push_back(f);
    }
    return out;
}

// The merge of two sorted sides, step by step: 1 left, 2 right, 3 inner.
std::vector<Fields> Merge(int type, const std::vector<Fields>& L, const std::vector<Fields>& R, const std::vector<int>& lk,
                          const std::vector<int>& rk, const Fields& leftEmpty, const Fields& rightEmpty) {
    std::vector<Fields> out;
    const auto emit = [&](const Fields* l, const Fields* r) {
        Fields row = l ? *l : leftEmpty;
        const Fields& right = r ? *r : rightEmpty;
        row.insert(row.end(), right.begin(), right.end());
        out.push_back(row);
    };
    // mark is where the right rows not smaller than the current left key begin; a repeated left
    // key goes back to it and meets the same right rows again. matched records whether the row
    // about to be left behind found a partner, which decides if it needs one with an empty side.
    size_t i = 0, j = 0, mark = 0;
    bool matched = false;
    while (i < L.size() || j < R.size()) {
        const Fields* l = i < L.size() ? &L[i] : nullptr;
        const Fields* r = j < R.size() ? &R[j] : nullptr;
        int c = 0;
        // With one side at its end c stays 0, so the tests below also ask whether l and r exist.
        // With several keys the first difference decides.
        for (size_t p = 0; l && r && p < lk.size() && c == 0; ++p)
            c = FieldOrder((*l)[static_cast<size_t>(lk[p])], (*r)[static_cast<size_t>(rk[p])]);
        if (l && r && c == 0) emit(l, r);
        // Right join: for each right row the left side is walked from its start. With left keys
        // 1,2,2 and right keys 2,3, the 2 passes the 1, is joined twice and moves on; the 3 passes
        // the three left rows unmatched and comes out with an empty left side.
        if (type == 2) {
            if (r && (!l || c > 0) && !matched) emit(nullptr, r);
            if (l && c <= 0) {
                ++i;
                matched = c == 0;
            } else {
                ++j;
                matched = false;
                i = 0;
            }
        } else {
            if (type == 1 && l && (!r || c < 0) && !matched) emit(l, nullptr);
            if (r && c >= 0) {
                ++j;
                matched = c == 0;
                // This right key is smaller than the current left key, and the left keys rise, so
                // no later left row needs it.
                if (c > 0) mark = j;
            } else {
                ++i;
                matched = false;
                // The next left row starts at mark again. With left keys 2,2 and right keys 2,4,
                // the first 2 joins the right 2 and stops at the 4, and j returns from 1 to 0 so
                // that the second 2 joins it too.
                if (j > 0)
                    j = mark;
                else
                    mark = j;
            }
        }
    }
    return out;
}

// The form has to agree with what Rows makes of a result: fields parted by "|" and rows by ";". A
// null field leaves its place empty.
std::string Render(const std::vector<Fields>& rows) {
    std::string out;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (r > 0) out += ";";
        for (size_t k = 0; k < rows[r].size(); ++k) {
            if (k > 0) out += "|";
            if (rows[r][k]) out += Text(rows[r][k]->AsText(0));
        }
    }
    return out;
}

std::vector<uint32_t> ResultIds(clsArchivio& a, const std::string& statement) {
    std::vector<uint32_t> ids;
    const int h = a.Execute(statement.c_str(), 0);
    // A failed statement gives a single 0, which is no row's id here, so it cannot pass for an
    // empty result.
    if (h < 0) return {0};
    clsRowSet* rows = a.GetRows(h);
    for (int r = 0; r < rows->RowCount(); ++r)
        if (rows->RowAt(r)) ids.push_back(rows->RowAt(r)->GetRowId());
    a.CloseHandle(h);
    return ids;
}

clsString WithNul() {
    clsString s;
    // The length is passed because the text has a NUL at index 8. A comparison that stops there
    // would take it for "abcdefgh", which is also among the names.
    s.Assign(10, "abcdefgh\0x");
    return s;
}

// Some rows deleted, some marked: neither is selected.
void HideSome(clsRowSet* t, std::mt19937& rng) {
    for (int r = 0; r < t->RowCount(); ++r) {
        if (rng() % 9 == 0) t->RowAt(r)->SetDeleted();
        if (rng() % 11 == 0) t->RowAt(r)->SetMarked();
    }
}

}  // namespace

TEST(SortedResults, FollowAStableSortOfTheRows) {
    const char* names[] = {"", "a", "A", "ab", "aB", "b", "Zed", "zed", "abcdefgh", "abcdefghi", "ABCDEFGHI",
                           "abcdefghij", "abcdefgh ", "\xc3\xa9", "n10", "n9"};
    const double prices[] = {0.0, -0.0, 1.5, -2.0, 1e300, 2.0, 1.5, -1e-300};
    const char* orders[] = {"Name", "Name desc", "Name,Code", "Name desc,Code desc", "Price", "Price desc,Name",
                            "Flag,Name desc", "Code desc,Price", "Code,Name desc,Price"};
    std::mt19937 rng(4711);
    for (int round = 0; round < 40; ++round) {
        clsArchivio a;
        ASSERT_TRUE(MakeTable(a, "S", "Code,Name,Price,Flag", "LTFB"));
        clsRowSet* s = a.LookupTable("S");
        const int n = static_cast<int>(rng() % 40);
        for (int i = 0; i < n; ++i) {
            clsRow* row = s->AddDataRow();
            // Five codes from -2 to 2 for up to 39 rows give many ties, where an unstable sort
            // would show.
            row->SetFieldInt(0, static_cast<int>(rng() % 5) - 2, 0);
            if (rng() % 13 == 0)
                row->SetFieldText(1, WithNul(), 0);
            else
                row->SetFieldText(1, names[rng() % std::size(names)], 0);
            // A NaN in some tables: the column then sorts by the field's own order.
            row->SetFieldDouble(2, round % 4 == 3 && rng() % 5 == 0 ? std::nan("") : prices[rng() % std::size(prices)], 0);
            row->SetFieldBool(3, rng() % 2 == 0, 0);
        }
        HideSome(s, rng);
        for (const char* order : orders) {
            std::vector<Key> keys;
            const std::string list = order;
            // The last item has no comma: find then gives npos, min turns it into the list's
            // length, and at ends one past that. For "Name desc,Code" the items end at 9 and 14,
            // and 15 stops the loop.
            for (size_t at = 0; at <= list.size();) {
                const size_t comma = std::min(list.find(',', at), list.size());
                const std::string item = list.substr(at, comma - at);
                const std::string name = item.substr(0, item.find(' '));
                keys.push_back(Key{s->GetFieldIndex(name.c_str()), item.find(" desc") != std::string::npos});
                at = comma + 1;
            }
            // The oracle sorts the rows themselves; their ids name them.
            std::vector<const clsRow*> rows;
            for (int r = 0; r < s->RowCount(); ++r) {
                const clsRow* row = s->RowAt(r);
                if (row && !row->IsDeleted() && !row->IsMarked()) rows.push_back(row);
            }
            std::stable_sort(rows.begin(), rows.end(), [&](const clsRow* x, const clsRow* y) {
                for (const Key& k : keys) {
                    int c = FieldOrder(x->FieldAt(k.field), y->FieldAt(k.field));
                    if (k.descending) c = -c;
                    if (c != 0) return c < 0;
                }
                return false;
            });
            // Ids tell two rows with equal values apart, which their texts would not.
            std::vector<uint32_t> expected;
            for (const clsRow* row : rows) expected.push_back(row->GetRowId());
            EXPECT_EQ(ResultIds(a, std::string("select * from S order by ") + order), expected)
                << "round " << round << ", order by " << order;
            // A narrower select shows the same rows in the same order.
            EXPECT_EQ(ResultIds(a, std::string("select Price,Name,Code,Flag from S order by ") + order), expected)
                << "round " << round << ", columns reordered, order by " << order;
        }
    }
}

TEST(JoinedResults, FollowTheStepByStepMerge) {
    const char* texts[] = {"1", "2", "10", "a", "A", "b", "ab", ""};
    const double numbers[] = {0, 1, 1.5, 2, 10, 3};
    // left and right are the field indexes behind text, in A's and B's rows made as k, t, f:
    // "A.f=B.k" is field 2 against field 0. They have to be kept in step with the text.
    struct Condition {
        const char* text;
        std::vector<int> left, right;
    };
    // Keys of one class, and keys of two (a number against a text).
    const std::vector<Condition> conditions = {
        {"A.k=B.k", {0}, {0}},
        {"A.t=B.t", {1}, {1}},
        {"A.k=B.t", {0}, {1}},
        {"A.f=B.k", {2}, {0}},
        {"A.t=B.k", {1}, {0}},
        {"A.k=B.k A.t=B.t", {0, 1}, {0, 1}},
        {"A.f=B.f A.k=B.t", {2, 0}, {2, 1}},
    };
    const char* kinds[] = {"", "left", "right", "inner"};
    std::mt19937 rng(1913);
    for (int round = 0; round < 60; ++round) {
        clsArchivio a;
        ASSERT_TRUE(MakeTable(a, "A", "k,t,f", "LTF"));
        ASSERT_TRUE(MakeTable(a, "B", "k,t,f", "LTF"));
        ASSERT_TRUE(MakeTable(a, "C", "k,c", "LT"));
        for (const char* name : {"A", "B", "C"}) {
            clsRowSet* t = a.LookupTable(name);
            const int n = static_cast<int>(rng() % 12);
            for (int i = 0; i < n; ++i) {
                clsRow* row = t->AddDataRow();
                row->SetFieldInt(0, static_cast<int>(rng() % 5), 0);
                row->SetFieldText(1, texts[rng() % std::size(texts)], 0);
                if (t->GetFieldCount() > 2) row->SetFieldDouble(2, numbers[rng() % std::size(numbers)], 0);
            }
            HideSome(t, rng);
        }
        // The new fields of a side that is missing.
        const Fields emptyA = {orvalle::CreateField('L'), orvalle::CreateField('T'), orvalle::CreateField('F')};
        const Fields emptyC = {orvalle::CreateField('L'), orvalle::CreateField('T')};
        std::vector<Fields> A = Live(a.LookupTable("A")), B = Live(a.LookupTable("B")), C = Live(a.LookupTable("C"));
        for (const Condition& c : conditions) {
            for (int type = 1; type <= 3; ++type) {
                std::vector<Key> lk, rk;
                for (int f : c.left) lk.push_back(Key{f, false});
                for (int f : c.right) rk.push_back(Key{f, false});
                // Each condition sorts fresh copies, because the order of ties has to come from
                // the slot order and not from the sort before.
                std::vector<Fields> L = A, R = B;
                StableSort(L, lk);
                StableSort(R, rk);
                const std::vector<Fields> joined = Merge(type, L, R, c.left, c.right, emptyA, emptyA);
                const std::string statement =
                    std::string("select * from A ") + kinds[type] + " join B on " + c.text;
                // The statement has no "order by", so the order in which the merge yields its rows
                // is checked too.
                EXPECT_EQ(Rows(a, statement), Render(joined)) << "round " << round << ": " << statement;

                // A second join takes the joined rows as its left side.
                std::vector<Fields> L2 = joined, C2 = C;
                // Field 3 of a joined row is B.k, after the three fields of A. The first join left
                // its rows in the order of its own keys, so they are sorted again for this one.
                StableSort(L2, {Key{3, false}});
                StableSort(C2, {Key{0, false}});
                Fields leftEmpty = emptyA;
                leftEmpty.insert(leftEmpty.end(), emptyA.begin(), emptyA.end());
                const std::string chained = statement + " left join C on B.k=C.k";
                EXPECT_EQ(Rows(a, chained), Render(Merge(1, L2, C2, {3}, {0}, leftEmpty, emptyC)))
                    << "round " << round << ": " << chained;
            }
        }
        for (const clsField* f : emptyA) delete f;
        for (const clsField* f : emptyC) delete f;
    }
}

TEST(SortedResults, OrderNamingAMissingFieldFailsWhereThereIsSomethingToSort) {
    clsArchivio a;
    ASSERT_TRUE(MakeTable(a, "T", "Code,Name", "LT"));
    ASSERT_TRUE(MakeTable(a, "B", "Code,b", "LT"));
    for (const char* v : {"1,'x'", "2,'y'", "3,'z'"}) ASSERT_TRUE(Exec(a, std::string("insert into T(Code,Name)values(") + v + ")"));
    // B has partners for codes 2 and 3, so the join gives two rows, just enough for the order list
    // to be read; the conditions on B.b cut that to one or none.
    ASSERT_TRUE(Exec(a, "insert into B(Code,b)values(2,'b2')"));
    ASSERT_TRUE(Exec(a, "insert into B(Code,b)values(3,'b3')"));
    struct Case {
        const char* statement;
        const char* rows;
    };
    // Fewer than two rows are not sorted, so their order list is not read:
    // an empty and a one-row result succeed alike, in plain selects and joins.
    const Case cases[] = {
        {"select * from T where Code=9 order by Missing", ""},          // no row
        {"select * from T where Code=1 order by Missing", "1|x"},       // one row
        {"select * from T order by Missing", "ERR"},                    // three rows
        {"select * from T where Code<3 order by Name,Missing", "ERR"},  // two rows
        {"select * from T where Code=1 order by Name,Missing", "1|x"},
        {"select * from T inner join B on T.Code=B.Code where B.b='none' order by Missing", ""},
        {"select * from T inner join B on T.Code=B.Code where B.b='b2' order by Missing", "2|y|2|b2"},
        {"select * from T inner join B on T.Code=B.Code order by Missing", "ERR"},
        {"select * from T where Code=9 order by Name desc", ""},
        {"select * from T where Code=1 order by Name desc", "1|x"},
        {"select * from T inner join B on T.Code=B.Code order by B.b desc", "3|z|3|b3;2|y|2|b2"},
    };
    for (const Case& c : cases) EXPECT_EQ(Rows(a, c.statement), c.rows) << c.statement;
    // An empty result of a valid order has no current row.
    const int h = a.Execute("select * from T where Code=9 order by Name", 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(a.GetCurrentRow(h), -1);
    a.CloseHandle(h);
}

TEST(RowReads, NumbersReadAsTheirTextFormGives) {
    clsArchivio a;
    ASSERT_TRUE(MakeTable(a, "N", "I,S,F", "LIF"));
    clsRow* row = a.LookupTable("N")->AddDataRow();
    for (int v : {0, -1, 7, 123456789, 2147483647, -2147483647 - 1}) {
        row->SetFieldInt(0, v, 0);
        row->SetFieldInt(1, v % 30000, 0);
        EXPECT_EQ(row->GetFieldInt(0, 0), row->FieldAt(0)->AsInt(0)) << v;
        EXPECT_EQ(row->GetFieldInt(1, 0), row->FieldAt(1)->AsInt(0)) << v;
    }
    // Among the values are some at or near half a unit of the tenth decimal, some that become
    // whole when rounded there, some beyond the range where a double holds each whole number, and
    // some that are not finite.
    for (const double v : {0.1 + 0.2, 1e-11, 5e-11, 1.5e-10, 1.23456789015, 2.00000000005, -0.0, -7.25, 1e300, -1e300, 1e22,
                           9007199254740993.0, 123.45, 0.999999999996, -2.999999999996, 4503599627370495.5, std::nan(""), HUGE_VAL,
                           -HUGE_VAL}) {
        row->SetFieldDouble(2, v, 0);
        const double fast = row->GetFieldDouble(2, 0);
        const double text = row->FieldAt(2)->AsDouble(0);
        // Comparing the bytes tells -0 from 0, which == would not; NaN is let through separately,
        // as its bits may differ.
        EXPECT_TRUE(std::memcmp(&fast, &text, sizeof fast) == 0 || (std::isnan(fast) && std::isnan(text))) << v;
    }
    // Prices, values just off a ten-decimal half, and any bits of the range
    // read in integers, each against the field's own text route.
    uint64_t state = 0x9e3779b97f4a7c15ULL;
    // Each shift step maps a state other than zero to another such one and zero to itself, so the
    // start value must not be 0.
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int k = 0; k < 30000; ++k) {
        const uint64_t r = next();
        double v;
        // Four kinds take turns: prices from -10000 to 9999.99 in hundredths; the double just
        // below or above a half of the tenth decimal, as k % 8 is 1 or 5; 53 random bits scaled by
        // 2^-170 to 2^9; and raw bits taken as a double.
        switch (k % 4) {
            case 0: v = static_cast<double>(static_cast<int64_t>(r % 2000000) - 1000000) / 100.0; break;
            case 1: v = std::nextafter(static_cast<double>(r % 100000) / 1e5 + 5e-11, k % 8 == 1 ? 0.0 : 1.0); break;
            case 2: v = std::ldexp(static_cast<double>(r >> 11), static_cast<int>(r % 180) - 170); break;
            default: std::memcpy(&v, &r, sizeof v); break;
        }
        // Raw bits can be NaN or infinite; the list above covers those, and the byte comparison
        // below has no exception for NaN.
        if (!std::isfinite(v)) continue;
        row->SetFieldDouble(2, v, 0);
        const double fast = row->GetFieldDouble(2, 0);
        const double text = row->FieldAt(2)->AsDouble(0);
        ASSERT_EQ(std::memcmp(&fast, &text, sizeof fast), 0) << std::hexfloat << v;
    }
}

TEST(RowReads, RowsWithFieldsInPlaceReplaceAndDropThem) {
    clsArchivio a;
    ASSERT_TRUE(MakeTable(a, "P", "n,t,f,l", "LTFl"));
    clsRowSet* p = a.LookupTable("P");
    clsRow* first = p->AddDataRow();
    first->SetFieldInt(0, 5, 0);
    first->SetFieldText(1, "five", 0);
    first->SetFieldDouble(2, 0.5, 0);
    first->SetFieldText(3, "1;2", 0);
    clsRow* second = p->AddDataRow();
    second->CopyFrom(first, 0, false);  // in-place fields replaced by copies
    EXPECT_EQ(Text(second->GetFieldText(1, 0)), "five");
    EXPECT_EQ(Text(second->GetFieldText(3, 0)), Text(first->GetFieldText(3, 0)));
    EXPECT_TRUE(second->RemoveField(0));
    EXPECT_EQ(Text(second->GetFieldText(0, 0)), "five");
    EXPECT_EQ(second->AddField(orvalle::CreateField('L')), 3);
    EXPECT_EQ(second->GetFieldCount(), 4);
    second->Clear();
    EXPECT_EQ(second->GetFieldCount(), 0);
    EXPECT_EQ(second->CreateFields(p->Definition(), 0), 4);
    EXPECT_EQ(Text(second->GetFieldText(0, 0)), "0");

    // The null source makes NewCopy create a new field from its letter, here the T at index 1,
    // which reads as an empty text.
    const clsField* sources[] = {first->FieldAt(0), nullptr, first->FieldAt(2), first->FieldAt(3)};
    clsRow* copy = orvalle::clsRowData::NewCopy(p, sources, "LTFl", 4);
    EXPECT_EQ(Text(copy->GetFieldText(0, 0)), "5");
    EXPECT_EQ(Text(copy->GetFieldText(1, 0)), "");
    EXPECT_EQ(Text(copy->GetFieldText(2, 0)), "0.5");
    EXPECT_EQ(Text(copy->GetFieldText(3, 0)), Text(first->GetFieldText(3, 0)));
    first->SetFieldInt(0, 6, 0);
    EXPECT_EQ(copy->GetFieldInt(0, 0), 5);  // a copy, not a view
    EXPECT_TRUE(copy->SwapFields(0, 1));
    EXPECT_TRUE(copy->RemoveField(1));
    // The test owns this row and frees it; the rows from AddDataRow are left to the table.
    delete copy;
}
