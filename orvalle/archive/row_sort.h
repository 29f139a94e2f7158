// Sorting rows by key fields. Two rows compare key by key: the two fields
// by CompareFieldsAcross (a missing field first), or as plain numbers when
// every row holds a plain number there; a descending key negates the
// result. Rows that compare equal keep their order.
#pragma once

#include <typeinfo>
#include <vector>

namespace orvalle {

class clsRow;

struct SortKey {
    int field = 0;  // the index FieldAt takes
    bool descending = false;
};

// Sorts rows[0..n) in place; empty slots go last.
void SortRowArray(clsRow** rows, int n, const std::vector<SortKey>& keys);

// True for the single-value field classes, whose order is a strict weak one.
bool IsScalarFieldClass(const std::type_info& type);

}  // namespace orvalle
