// clsTArray<T>: a paged array. Element i lies at index i mod page length of
// page i div page length; it exists when that page exists and the index is
// below the page's count. The archive keeps one of unsigned ints.
#pragma once

#include <cstdint>

#include "torvbase/clsvcollection.h"

namespace orvalle {

template <class T>
class clsTPage {
public:
    clsTPage() = default;
    clsTPage(const clsTPage&) = delete;
    clsTPage& operator=(const clsTPage&) = delete;
    virtual ~clsTPage() { delete[] Values; }

    T* Values = nullptr;
    int32_t Count = 0;
};

template <class T>
class clsTArray {
public:
    explicit clsTArray(int32_t pageLength) : PageLength(pageLength > 0 ? pageLength : 1) { Pages.Reserve(1); }
    clsTArray(const clsTArray&) = delete;
    clsTArray& operator=(const clsTArray&) = delete;
    virtual ~clsTArray() { Pages.Clear(true); }

    int32_t GetCount() const { return ElementCount; }
    int32_t GetPageLength() const { return PageLength; }

    // Element i, or false when it does not exist.
    bool GetAt(int32_t index, T& value) const {
        if (index < 0) return false;
        const clsTPage<T>* page = Pages.Item(index / PageLength);
        const int32_t at = index % PageLength;
        if (!page || !page->Values || at >= page->Count) return false;
        value = page->Values[at];
        return true;
    }

    torvbase::clsTCollection<clsTPage<T>> Pages{true};
    int32_t PageLength;
    int32_t Reserved = 0;
    int32_t ElementCount = 0;
};

}  // namespace orvalle
