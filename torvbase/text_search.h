// Case-blind text search in linear time (Knuth-Morris-Pratt over ASCII-folded
// bytes), so searches in long texts built by formulas stay bounded, and the
// one "%" pattern rule every text test of the libraries uses.
#pragma once

#include <vector>

namespace torvbase::text {

// First case-blind occurrence of the m bytes of what in the n bytes of text;
// -1 when none, 0 for an empty what. table is working room, reused by the caller.
int CaseFind(const char* text, int n, const char* what, int m, std::vector<int>& table);

// Case-blind pattern match of text against "%" parts: the part before the
// first "%" starts the text, the part between the first and the second "%"
// occurs in it, the part after the last "%" ends it; empty parts are not
// tested, so "%" matches every text, the empty one too. A pattern without
// "%" must equal the text; an empty pattern matches only an empty text.
bool CaseMatchPattern(const char* text, int n, const char* pattern, int m, std::vector<int>& table);

}  // namespace torvbase::text
