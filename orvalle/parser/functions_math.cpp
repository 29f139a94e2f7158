// Math and logic functions: IF, the function forms of AND, OR, NOT and NEG,
// extremes and average, elementary functions, rounding, distance and money text.
#include <cmath>

#include "orvalle/parser/text_helpers.h"
#include "torvbase/clscurrency.h"

namespace orvalle::detail {

namespace {

constexpr double Pi = 3.141592653589793;
// Indexed by the number of decimals, 0 to 10. ROUND checks that range before it reads an entry.
constexpr double PowersOfTen[11] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};

// Hands the number back as formatted text, where DoneDouble hands back a number. Extremes uses it
// for its results.
int DoneNumberText(FunctionCall& call, double value) {
    char buffer[NumberTextSize];
    const int len = FormatNumber(value, buffer);
    return call.DoneText(buffer, len);
}

// Both branches arrive as parameter values, so this only picks one. The value is passed on whole
// and keeps its kind, text or number.
int IF(FunctionCall& call) {
    const clsParserValue zero(0.0);
    const int chosen = call.P(1) != zero ? 2 : 3;
    return call.Done(call.P(chosen));
}

// Each loop stops at the first parameter that settles the answer, and the result is 1 or 0. NOT
// takes several parameters and holds only if all are zero: NOT(0,0) is 1 and NOT(0,5) is 0.
int Logic(FunctionCall& call) {
    bool result = false;
    switch (call.Id()) {
        case clsParser::FnAND:
            result = true;
            for (int k = 1; k <= call.N && result; ++k) result = call.P(k).AsDouble() != 0.0;
            break;
        case clsParser::FnOR:
            for (int k = 1; k <= call.N && !result; ++k) result = call.P(k).AsDouble() != 0.0;
            break;
        default:  // NOT
            result = true;
            for (int k = 1; k <= call.N && result; ++k) result = call.P(k).AsDouble() == 0.0;
            break;
    }
    return call.DoneDouble(result ? 1.0 : 0.0);
}

int Extremes(FunctionCall& call) {
    if (call.N < 1) return call.Done();
    // Starts from the first parameter and not from 0, so that MAX(-5,-2) gives -2.
    double value = call.P(1).AsDouble();
    if (call.Id() == clsParser::FnAVG) {
        for (int k = 2; k <= call.N; ++k) value += call.P(k).AsDouble();
        // The sum already includes the first parameter, so it is divided by the full count: 2, 4
        // and 9 give 15 / 3 = 5.
        return DoneNumberText(call, value / call.N);
    }
    const bool minimum = call.Id() == clsParser::FnMIN;
    for (int k = 2; k <= call.N; ++k) {
        const double v = call.P(k).AsDouble();
        if (minimum ? v < value : v > value) value = v;
    }
    return DoneNumberText(call, value);
}

// Angles are in radians. Outside -1 to 1, std::asin and std::acos give NaN, which is passed on as
// it is. The default branch takes the square root, so a new id routed here needs a case of its
// own.
int Elementary(FunctionCall& call) {
    const double x = call.P(1).AsDouble();
    switch (call.Id()) {
        case clsParser::FnFABS: return call.DoneDouble(std::fabs(x));
        case clsParser::FnFSIN: return call.DoneDouble(std::sin(x));
        case clsParser::FnFCOS: return call.DoneDouble(std::cos(x));
        case clsParser::FnFTAN: return call.DoneDouble(std::tan(x));
        case clsParser::FnFASIN: return call.DoneDouble(std::asin(x));
        case clsParser::FnFACOS: return call.DoneDouble(std::acos(x));
        case clsParser::FnFATAN: return call.DoneDouble(std::atan(x));
        case clsParser::FnFRAD: return call.DoneDouble(x * Pi / 180.0);
        case clsParser::FnFDEG: return call.DoneDouble(x * 180.0 / Pi);
        default:  // FSQR
            // Tested first because std::sqrt would give NaN for a negative number and not an
            // error.
            if (x < 0) return call.Fail(ErrSqrt);
            return call.DoneDouble(std::sqrt(x));
    }
}

// To the nearest, halves away from zero: x plus its signed fraction, truncated.
int RoundHalfAway(double x) { return DoubleToInt32(x + std::fmod(x, 1.0)); }

// Mode 0 rounds to the nearest, so 2.5 gives 3 and -2.5 gives -3; mode -1 rounds down and mode 1
// rounds up. Another mode gives 0, and the mode is read only when there are exactly two
// parameters.
int FINT(FunctionCall& call) {
    const double x = call.P(1).AsDouble();
    const int mode = call.N == 2 ? call.P(2).AsInt() : 0;
    int r = 0;
    if (mode == 0)
        r = RoundHalfAway(x);
    else if (mode == -1)
        r = DoubleToInt32(std::floor(x));
    else if (mode == 1)
        r = DoubleToInt32(std::ceil(x));
    return call.DoneDouble(r);
}

// The remainder takes the sign of the first parameter: -7 and 3 give -1.
int FMOD(FunctionCall& call) {
    const double b = call.P(2).AsDouble();
    if (b == 0.0) return call.Fail(ErrDivisionByZero);
    return call.DoneDouble(std::fmod(call.P(1).AsDouble(), b));
}

int FROUND(FunctionCall& call) {
    const double x = call.P(1).AsDouble();
    if (call.N == 1) return call.DoneDouble(RoundHalfAway(x));
    const double m = call.P(2).AsDouble();
    if (m == 0.0) return call.Fail(ErrDivisionByZero);
    // With a step, x is cut toward zero to a multiple of it, not to the nearest: 17 with step 5
    // gives 15, and -17 gives -15. The sign of the step has no effect.
    return call.DoneDouble(x - std::fmod(x, m));
}

// Parameters 1 to 3 are one point and 4 to 6 the other. Differences of 3, 4 and 0 give 5.
int FDIST(FunctionCall& call) {
    const double dx = call.P(1).AsDouble() - call.P(4).AsDouble();
    const double dy = call.P(2).AsDouble() - call.P(5).AsDouble();
    const double dz = call.P(3).AsDouble() - call.P(6).AsDouble();
    return call.DoneDouble(std::sqrt(dx * dx + dy * dy + dz * dz));
}

int ROUND(FunctionCall& call) {
    double x = call.P(1).AsDouble();
    const int d = call.P(2).AsInt();
    // Keeps d inside the 11 entries of PowersOfTen.
    if (d < 0 || d > 10) return call.Fail(ErrParameter2);
    const double f = PowersOfTen[d];
    // Shifts the wanted decimals before the point; the division below shifts them back. With d = 0
    // the factor is 1 and both steps are skipped.
    if (f > 1) x *= f;
    switch (call.Id()) {
        case clsParser::FnROUND: {
            // The fraction has the sign of x and is taken before x moves, so subtracting it leaves
            // a whole number. For 1.25 with one decimal, 12.5 becomes 13.5, then 13, and the
            // result is 1.3; -1.25 gives -1.3.
            const double r = std::fmod(x, 1.0);
            if (r >= 0.5) x += 1;
            if (r <= -0.5) x -= 1;
            x -= r;
            break;
        }
        case clsParser::FnROUNDUP:
            // Up means toward positive infinity, not away from zero: -1.25 with one decimal gives
            // -1.2, while ROUNDDOWN gives -1.3.
            x = std::ceil(x);
            break;
        default:
            x = std::floor(x);
            break;
    }
    if (f > 1) x /= f;
    return call.DoneDouble(x);
}

int FCURR(FunctionCall& call) {
    // An error value is no amount: it stays the result.
    if (call.P(1).IsError()) return call.Done();
    torvbase::clsCurrency amount;
    // A number that cannot be held as an amount gives an error value, with the reason recorded at
    // this call's position in the formula.
    if (!amount.TryFromDouble(call.P(1).AsDouble())) {
        clsString reason("not an amount within the currency range ");
        reason += torvbase::HundredthsRange;
        call.Parser.SetErrorReason(call.Entry.Position, reason);
        return call.DoneError();
    }
    // Grouping is on unless parameter 2 is given and nonzero.
    const bool grouping = call.N == 1 || call.P(2).AsInt() == 0;
    const int mode = call.N >= 3 ? call.P(3).AsInt() : 0;
    // Mode 1 forces the decimal comma and mode 2 rules it out. Any other mode follows the parser's
    // setting, which FDPIC changes.
    const bool comma = mode == 1 ? true : (mode == 2 ? false : call.Parser.GetDecimalComma());
    clsString& out = call.Scratch(0);
    amount.ToText(out, comma, grouping);
    return call.DoneText(out);
}

// Negates the last parameter: NEG(3,4) gives -4. The row's minimum of one parameter keeps the
// index at 1 or above.
int NEG(FunctionCall& call) { return call.DoneDouble(-call.P(call.N).AsDouble()); }

// Changes the setting on the parser itself, so it also affects FCURR calls computed later.
int FDPIC(FunctionCall& call) {
    call.Parser.SetDecimalComma(call.P(1).AsInt() != 0);
    return call.Done();
}

using F = clsParser::Function;
constexpr FunctionGroup Math = FunctionGroup::Math;

// IF, FMOD, FDIST and the ROUND rows have fixed counts, and their functions read parameters
// without testing call.N. Where a row allows more than a function uses, as with FINT and FCURR,
// the function looks at call.N itself.
constexpr FunctionEntry Rows[] = {
    {"IF", F::FnIF, Math, 3, 3, IF},
    {"AND", F::FnAND, Math, 1, AnyCount, Logic},
    {"OR", F::FnOR, Math, 1, AnyCount, Logic},
    {"NOT", F::FnNOT, Math, 1, AnyCount, Logic},
    {"NEG", F::FnNEG, Math, 1, AnyCount, NEG},
    {"MIN", F::FnMIN, Math, 0, AnyCount, Extremes},
    {"MAX", F::FnMAX, Math, 0, AnyCount, Extremes},
    {"AVG", F::FnAVG, Math, 0, AnyCount, Extremes},
    {"FABS", F::FnFABS, Math, 1, 1, Elementary},
    {"FSIN", F::FnFSIN, Math, 1, 1, Elementary},
    {"FCOS", F::FnFCOS, Math, 1, 1, Elementary},
    {"FTAN", F::FnFTAN, Math, 1, 1, Elementary},
    {"FASIN", F::FnFASIN, Math, 1, 1, Elementary},
    {"FACOS", F::FnFACOS, Math, 1, 1, Elementary},
    {"FATAN", F::FnFATAN, Math, 1, 1, Elementary},
    {"FRAD", F::FnFRAD, Math, 1, 1, Elementary},
    {"FDEG", F::FnFDEG, Math, 1, 1, Elementary},
    {"FSQR", F::FnFSQR, Math, 1, 1, Elementary},
    {"FINT", F::FnFINT, Math, 1, AnyCount, FINT},
    {"FMOD", F::FnFMOD, Math, 2, 2, FMOD},
    {"FROUND", F::FnFROUND, Math, 1, 2, FROUND},
    {"FDIST", F::FnFDIST, Math, 6, 6, FDIST},
    {"FDPIC", F::FnFDPIC, Math, 1, 1, FDPIC},
    {"FCURR", F::FnFCURR, Math, 1, AnyCount, FCURR},
    {"ROUND", F::FnROUND, Math, 2, 2, ROUND},
    {"ROUNDUP", F::FnROUNDUP, Math, 2, 2, ROUND},
    {"ROUNDDOWN", F::FnROUNDDOWN, Math, 2, 2, ROUND},
};

}  // namespace

const std::span<const FunctionEntry> MathFunctions{Rows};

}  // namespace orvalle::detail
