// The paged array of unsigned ints: reading by page and index, and pages
// deleted with the array.
#include <gtest/gtest.h>

#include "orvalle/archive/paged_array.h"

namespace {

int g_pagesDeleted = 0;

struct CountedPage : orvalle::clsTPage<unsigned int> {
    ~CountedPage() override { ++g_pagesDeleted; }
};

TEST(PagedArray, NewArrayIsEmpty) {
    orvalle::clsTArray<unsigned int> a(10000);
    unsigned int v = 0;
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(a.Pages.GetCount(), 0);
    EXPECT_GE(a.Pages.GetCapacity(), 1);
    EXPECT_FALSE(a.GetAt(0, v));
}

TEST(PagedArray, ElementsAreFoundByPageAndIndex) {
    g_pagesDeleted = 0;
    {
        orvalle::clsTArray<unsigned int> a(4);
        auto* page = new CountedPage;
        page->Values = new unsigned int[4]{10, 11, 12, 0};
        page->Count = 3;
        a.Pages.Add(static_cast<orvalle::clsTPage<unsigned int>*>(nullptr));  // page 0 missing
        a.Pages.Add(page);                                                    // elements 4..7
        unsigned int v = 0;
        EXPECT_FALSE(a.GetAt(1, v));
        EXPECT_TRUE(a.GetAt(4, v));
        EXPECT_EQ(v, 10u);
        EXPECT_TRUE(a.GetAt(6, v));
        EXPECT_EQ(v, 12u);
        EXPECT_FALSE(a.GetAt(7, v));  // beyond the page's count
        EXPECT_FALSE(a.GetAt(9, v));  // no such page
        EXPECT_FALSE(a.GetAt(-1, v));
    }
    EXPECT_EQ(g_pagesDeleted, 1);
}

}  // namespace
