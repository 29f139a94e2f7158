// clsParser: the expression parser of the record framework.
//
// One parser holds everything a computation needs: a stack of expression
// states (one per nesting depth, made once and reused), the variable scopes
// and macros, the options, the function-name table and the owner archive.
// Compute cuts a formula into operands and operators in one pass and orders
// the operators by priority; Evaluate applies each operator or function to
// the current state's value stack. Failures are error codes kept in the
// current state (GetErrorText turns them into text) or error values that
// travel on as operands; nothing is thrown to a caller.
//
// Without an owner a parser tokenizes, but every operator and function fails
// with error 7, "Archive is closed".
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "orvalle/parser/expressionstate.h"
#include "orvalle/parser/parser_owner.h"
#include "orvalle/parser/parservalue.h"
#include "orvalle/parser/variabili.h"
#include "torvbase/clscollection.h"
#include "torvbase/clspcollection.h"
#include "torvbase/clsstring.h"

namespace orvalle {

namespace detail {
struct FunctionCall;
struct FunctionEntry;
}  // namespace detail

// Error codes of the parser (the index into its message table).
enum ParserError : int {
    ErrOk = 0,
    ErrGeneric = 1,
    ErrParser = 2,
    ErrUnknownFunction = 3,
    ErrUnknownVariable = 4,
    ErrParentheses = 5,
    ErrMissingOperator = 6,
    ErrArchiveClosed = 7,
    ErrParameters = 8,
    ErrFE = 9,
    ErrFEParameters = 10,
    ErrParameter1 = 11,
    ErrParameter2 = 12,
    ErrParameter3 = 13,
    ErrFunction = 14,
    ErrFInter = 15,
    ErrMissingParameter = 16,
    ErrMissingQuote = 17,
    ErrMacro = 18,
    ErrSqrt = 19,
    ErrDivisionByZero = 20,
    ErrKeyOption = 21,
    ErrFileNotFound = 22,
    ErrTokenIndex = 23,
    ErrEmptyList = 24,
    ErrEqualHash = 25,
};

inline constexpr int ParserErrorCount = 26;

class clsParser {
public:
    enum Function : int {
        FnFT = 257,
        FnFTY = 258,
        FnFMIN = 259,
        FnFMAX = 260,
        FnFINTER = 261,
        FnFP = 262,
        FnFN = 263,
        FnFE = 264,
        FnFQ = 265,
        FnFS = 266,
        FnFSS = 267,
        FnFGET = 268,
        FnFGETX = 269,
        FnFGETF = 270,
        FnFGETV = 271,
        FnFLIST = 272,
        FnFSORT = 273,
        FnFSEARCH = 274,
        FnFTSEARCH = 275,
        FnSearchAlias = 276,  // no name; computed as FSEARCH
        FnFSUBST = 277,
        FnFMID = 278,
        FnFMUL = 279,
        FnFSUM = 280,
        FnFNOREP = 281,
        FnFANY = 282,
        FnFONLYONE = 283,
        FnFMIX = 284,
        FnFTRIM = 285,
        FnFTRIML = 286,
        FnFTRIMR = 287,
        FnIF = 288,
        FnAND = 289,
        FnOR = 290,
        FnNOT = 291,
        FnNEG = 292,
        FnMIN = 293,
        FnMAX = 294,
        FnAVG = 295,
        FnFLEN = 296,
        FnFCASE = 297,
        FnFTEXT = 298,
        FnFCHAR = 299,
        FnFMD5 = 300,
        FnFHEX = 301,
        FnFBIN = 302,
        FnF64 = 303,
        FnFREVERSE = 304,
        FnFNOTA = 305,
        FnFV = 306,
        FnFVAR = 307,
        FnFVARN = 308,
        FnFVARNAMES = 309,
        FnFVAROK = 310,
        FnFVARKO = 311,
        FnFSET = 312,
        FnFSETVARS = 313,
        FnFSWAP = 314,
        FnFSETOPT = 315,
        FnFGETOPT = 316,
        FnFPARSE = 317,
        FnFINSTR = 318,
        FnFNE = 319,
        FnFSELECT = 320,
        FnFVALIDATE = 321,
        FnFEQ = 322,
        FnFTOKEN = 323,
        FnFTOKENL = 324,
        FnFTOKENR = 325,
        FnFTOKENLW = 326,
        FnFTOKENRW = 327,
        FnFABS = 328,
        FnFSIN = 329,
        FnFCOS = 330,
        FnFTAN = 331,
        FnFASIN = 332,
        FnFACOS = 333,
        FnFATAN = 334,
        FnFRAD = 335,
        FnFDEG = 336,
        FnFSQR = 337,
        FnFINT = 338,
        FnFMOD = 339,
        FnFROUND = 340,
        FnFDIST = 341,
        FnFFILL = 342,
        FnFMACRO = 343,
        FnFMACROGET = 344,
        FnFMACROADD = 345,
        FnFMACRODEL = 346,
        FnFMACROCLEAR = 347,
        FnFEXECUTE = 348,
        FnFSCRIPT = 349,
        FnFDPIC = 350,
        FnFCURR = 351,
        KwAnd = 352,  // the keyword operators, made only by the tokenizer
        KwOr = 353,
        KwNot = 354,
        KwNeg = 355,
        FnFRADD = 356,
        FnFRADDM = 357,
        FnFRADDM2 = 358,
        FnFRMAX = 359,
        FnFRMIN = 360,
        FnFRMED = 361,
        FnFRCOUNT = 362,
        FnFRNOZERO = 363,
        FnFRZERO = 364,
        FnSUM = 365,
        FnROUND = 366,
        FnROUNDUP = 367,
        FnROUNDDOWN = 368,
        FnUnaryMinus = 369,  // the tokenizer's unary minus: negates one operand
    };

    // Deepest expression state a nested computation may use; deeper macro,
    // FEXECUTE, FANY or FVALIDATE nesting ends with error 18.
    static constexpr int MaxNesting = 48;
    // Most computations that formula functions running in nested computations
    // may start under one outermost computation; more end with error 18 (a
    // macro fanning out through FANY would otherwise run for ever). What the
    // outermost computation's own functions start is not counted: a flat
    // list is as long as its text.
    static constexpr int MaxNestedComputations = 100000;

    explicit clsParser(clsParserOwner* owner);
    clsParser(const clsParser&) = delete;
    clsParser& operator=(const clsParser&) = delete;
    virtual ~clsParser();

    clsParserOwner* GetOwner() const { return m_owner; }

    // Function names ----------------------------------------------------------
    void AddFunction(const char* name, Function id);
    // The id registered under the name (letter case ignored), or null.
    const Function* FindFunction(const char* name) const;
    const Function* FindFunction(const char* name, int len) const;

    // Expression states --------------------------------------------------------
    // Makes the state one deeper current (reusing one made before) and returns its index.
    int PushState();
    // Makes the state one shallower current; never below index 0.
    void PopState();
    int GetStateIndex() const { return m_stateIndex; }
    clsExpressionState* GetState() const { return m_state; }
    // Stores code and position in the current state; returns the code.
    int SetError(int code, int position);
    // out := the message of the current state's error, and for a failure ": "
    // and the formula from the error position on, then the detail kept for
    // that code in parentheses (such as the limit that refused a nested
    // computation). Returns the code.
    int GetErrorText(clsString& out) const;
    // The message of an error code ("Unknown error" outside the table).
    static const char* GetErrorMessage(int code);

    // Computing ----------------------------------------------------------------
    // Computes the formula in the current state: 0 and the result text, an
    // error code and an empty result, or -1 when an exception ended it (the
    // state then holds code 1). translate applies the result translations.
    int Compute(const clsString& formula, clsString& result, bool translate);
    // Compute without translation, in a pushed state when nested; the result,
    // or an empty text on failure.
    clsString ComputeText(const clsString& formula, bool nested);
    // Compute in a pushed state when nested; returns Compute's code (18 when
    // the nesting limit refuses the push).
    int ComputeNested(const clsString& formula, clsString& result, bool translate, bool nested);

    // Options --------------------------------------------------------------------
    // Sets an option (kept sorted by name); "FT_FIELD" also sets the FT_FIELD text.
    void SetOption(const clsString& name, const clsString& value);
    // The option's text; empty when absent.
    clsString GetOption(const clsString& name) const;
    const clsString& GetFTField() const { return m_ftField; }
    bool GetDecimalComma() const { return m_decimalComma; }
    void SetDecimalComma(bool on) { m_decimalComma = on; }
    // Result text -> replacement, applied by Compute when translate is set.
    clsStrings& GetResultTranslations() { return m_translations; }

    // Variable scopes --------------------------------------------------------------
    // Appends an empty scope and makes it current; true.
    bool PushScope();
    // Deletes the innermost scope; false at scope 0, which always stays.
    bool PopScope();
    // Rebuilds scopes 0 and 1 (the owner loads its variables into scope 0). A
    // reset inside a computation keeps the scopes above 1: statements that
    // are running hold them.
    void ResetVariables();
    // Stores a text variable in scope 0; its position, or -1 without scope 0.
    int SetGlobalVariable(const clsString& name, const clsString& text);
    // Stores the value in the current scope; false without one.
    bool SetVariable(const clsString& name, const clsParserValue& value);
    // The innermost scope holding the name, with its index there; null when none.
    // "$a.$b" is looked up as "$a.b".
    clsVariabili* FindVariable(const clsString& name, int& index);
    clsVariabili* FindVariable(const char* name, int len, int& index);
    // Copies the variable's value into out; false when no scope holds it.
    bool GetVariable(const clsString& name, clsParserValue& out);
    int GetScopeIndex() const { return m_scopeIndex; }
    clsVariabili* GetScope(int index) const { return m_scopes.GetAt(index); }
    clsVariabili* GetCurrentScope() const { return m_scopes.GetAt(m_scopeIndex); }

    // Macros -------------------------------------------------------------------------
    void AddMacro(const clsString& name, const clsString& text);
    // Removes the first macro of that name; the removal's result (-1 when absent).
    int DeleteMacro(const clsString& name);
    void ClearMacros();
    // The macro's text; empty when absent.
    clsString GetMacro(const clsString& name) const { return m_macros.Get(name); }
    int GetMacroCount() const { return m_macros.GetCount(); }

    // Script interpreter ---------------------------------------------------------------
    // Runs script lines over the owner's tables, appending printed lines to
    // output; the code of the last computed formula.
    int RunScript(const clsStrings& script, clsStrings& output);

    // Applies one operator entry to the stack of the current state.
    int Evaluate(clsStack& stack, const OperatorEntry& entry, bool translate);

private:
    friend struct detail::FunctionCall;

    struct FunctionName {
        clsString Name;
        Function Id;
    };

    int Tokenize(clsExpressionState& state, bool translate);
    int EvaluateFunction(clsStack& stack, const OperatorEntry& entry, bool translate);
    // Pushes a state for a nested computation unless the nesting limit is reached.
    bool EnterNested();
    // Counts one computation started by a formula function inside a nested
    // computation; false once the budget of the outermost one is used up.
    bool CountNestedComputation();
    // Records that a limit refused a nested computation: its text is before,
    // the value and after.
    void RefuseNested(const char* before, int value, const char* after);

public:
    // Keeps a text that says more about an error code of this computation;
    // the error text shows it while the computation's code is that code.
    void SetErrorDetail(int code, const clsString& detail);
    // Keeps why the error value made at that position of the current
    // state's formula was made; when that value ends the computation the
    // error text says it after a colon.
    void SetErrorReason(int position, const clsString& reason);

private:
    void LeaveNested() { PopState(); }
    void RebuildScopes(int keepAbove);

    bool m_decimalComma = false;
    int m_stateIndex = -1;
    clsExpressionState* m_state = nullptr;
    torvbase::clsPCollection<clsExpressionState> m_states;
    clsParserOwner* m_owner = nullptr;
    clsStrings m_macros;
    clsStrings m_translations;
    int m_scopeIndex = -1;
    torvbase::clsPCollection<clsVariabili> m_scopes;
    clsString m_ftField;
    clsStrings m_options;
    std::vector<FunctionName> m_functions;  // sorted by name after construction
    // The function table rows by id, from FnFT on; null for ids without one.
    std::array<const detail::FunctionEntry*, FnROUNDDOWN - FnFT + 1> m_functionRows{};

    int m_computeDepth = 0;         // Compute calls running
    bool m_nestingRefused = false;  // a nested push hit MaxNesting in this computation
    int m_nestedComputations = 0;   // started by formula functions in this computation
    int m_detailCode = 0;           // the error code m_errorDetail belongs to
    clsString m_errorDetail;        // said after the error text of that code
    int m_reasonState = -1;         // the state and position of the error value m_reason explains
    int m_reasonPosition = 0;
    clsString m_reason;
    clsString m_nameScratch;  // the rewritten "$" variable name
};

}  // namespace orvalle
