// The compiled form of a where clause: a list of comparisons between fields
// of the source and constants, joined left to right by and, or and xor.
#pragma once

#include <cstdint>
#include <vector>

#include "torvbase/clsstring.h"

namespace orvalle {

class clsTableDefinition;

// Options word of one comparison (the test of clsRow::TestCondition).
namespace where {
inline constexpr uint32_t Negate = 0x01;
inline constexpr uint32_t Equal = 0x10;
inline constexpr uint32_t Less = 0x20;     // starts-with in text mode
inline constexpr uint32_t Greater = 0x40;  // ends-with in text mode
inline constexpr uint32_t TextMode = 0x80;
inline constexpr uint32_t Pattern = 0x100;
inline constexpr uint32_t Swap = 0x200;
inline constexpr uint32_t Always = 0x400;
// How two operands of different field classes compare: as numbers, or as
// texts. Without either bit the two fields are of one class.
inline constexpr uint32_t AcrossNumeric = 0x1000;
inline constexpr uint32_t AcrossText = 0x2000;

inline constexpr int And = 2;
inline constexpr int Or = 4;
inline constexpr int Xor = 8;
}  // namespace where

// A constant operand: its text (or formula) and the type letter of the
// field it is made as, which is the type of the other operand of its
// comparison ("T" when both are constants).
struct WhereConstant {
    char letter = 'T';
    torvbase::clsString text;
    bool formula = false;  // text is a formula computed for every tested row
};

struct WhereProgram {
    // Two per comparison: a field index (0 or more), or ~k for constant k.
    std::vector<int> operands;
    std::vector<uint32_t> operators;
    std::vector<int> connectives;  // one fewer than operators
    std::vector<WhereConstant> constants;
    bool hasFormula = false;

    int ComparisonCount() const { return static_cast<int>(operators.size()); }
};

// Compiles a where text against the fields of a definition. False for a
// field name the definition lacks (given in missing, when asked for), "="
// together with "#" or "%", an operator without both operands, two operands
// in a row, or connectives that do not join the comparisons one for one.
bool CompileWhere(const torvbase::clsString& where, const clsTableDefinition& definition, WhereProgram& out,
                  torvbase::clsString* missing = nullptr);

// The field class a type letter makes: the letters of the factory, every
// other letter reading as "T".
char FieldClassLetter(char letter);
// True for the letters of number fields.
bool IsNumericLetter(char letter);

}  // namespace orvalle
