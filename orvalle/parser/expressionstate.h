// The working area of one computation: its error, its operator entries and
// its value stack. A parser keeps one state per nesting depth and reuses it,
// so the 512-entry arrays are made once.
#pragma once

#include <cstdint>
#include <vector>

#include "orvalle/parser/parservalue.h"

namespace orvalle {

// A pending operator or function of the tokenizer.
struct OperatorEntry {
    int32_t Id = 0;        // operator character code (< 256) or clsParser::Function id
    int32_t Priority = 0;  // stored priority
    int32_t First = 0;     // values on the stack when pushed: index of the entry's first value
    int32_t Position = 0;  // formula index of the token before the operator (error position)
};

// A fixed stack of 512 values.
class clsStack {
public:
    static constexpr int Size = 512;

    clsStack() = default;
    clsStack(const clsStack&) = delete;
    clsStack& operator=(const clsStack&) = delete;
    virtual ~clsStack() = default;

    // Copies the value into the next slot; false (nothing stored) when all slots are in use.
    bool Push(const clsParserValue& value) {
        clsParserValue* slot = PushSlot();
        if (!slot) return false;
        *slot = value;
        return true;
    }
    // The next slot, counted; null when all are in use. Its old value is still there.
    clsParserValue* PushSlot() {
        if (Count >= Size) return nullptr;
        if (Count >= HighWater) HighWater = Count + 1;
        return &Values[Count++];
    }
    // Uncounts the top value and returns its slot, which keeps the value until
    // the next push; on an empty stack a text value "?".
    clsParserValue* Pop() {
        if (Count > 0) return &Values[--Count];
        m_question.SetText("?", 1);
        return &m_question;
    }
    clsParserValue& operator[](int index) { return Values[index]; }
    const clsParserValue& operator[](int index) const { return Values[index]; }

    clsParserValue Values[Size];
    int32_t Count = 0;
    int32_t HighWater = 0;  // slots used since the last ReleaseLargeBuffers

private:
    clsParserValue m_question;
};

class clsExpressionState {
public:
    static constexpr int MaxOperators = 512;
    static constexpr int ScratchCount = 4;

    int ErrorCode = 0;
    int ErrorPosition = 0;
    int Top = 0;
    int First = 0;
    clsString WorkingText;  // the formula, cut in place by the tokenizer
    clsString FormulaText;  // the formula unchanged, for error messages
    OperatorEntry Operators[MaxOperators];
    clsStack Stack;
    // Reusable texts and numbers of the functions computing in this state.
    clsString Scratch[ScratchCount];
    std::vector<double> Numbers;
    std::vector<char> Flags;
    std::vector<int> SearchTable;

    // Text buffers larger than this are freed when a computation ends, so a
    // state keeps no memory for a formula that built huge texts once.
    static constexpr int KeptBufferSize = 1 << 12;

    // Frees the large buffers of the slots used since the last call and of the
    // working texts; the stack must be empty.
    void ReleaseLargeBuffers() {
        for (int i = 0; i < Stack.HighWater; ++i) Stack.Values[i].ReleaseLargeBuffer(KeptBufferSize);
        Stack.HighWater = 0;
        for (clsString& s : Scratch)
            if (s.Capacity() > KeptBufferSize) s.Free();
        if (WorkingText.Capacity() > KeptBufferSize) WorkingText.Free();
        if (Numbers.capacity() > KeptBufferSize) std::vector<double>().swap(Numbers);
        if (Flags.capacity() > KeptBufferSize) std::vector<char>().swap(Flags);
        if (SearchTable.capacity() > KeptBufferSize) std::vector<int>().swap(SearchTable);
    }
};

}  // namespace orvalle
