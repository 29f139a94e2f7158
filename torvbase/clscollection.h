// clsCollection<T>: the keyed list of the system. An ordered array of nodes,
// each with an optional key (a private clsVariant copy) and an optional item
// pointer. Items are appended in order, looked up by key (linearly, or by
// binary search once the collection was sorted ascending by key), replaced,
// moved and removed. The collection always owns its nodes; a node owns its
// item when its Owned flag is set.
#pragma once

#include <algorithm>
#include <new>
#include <utility>

#include "torvbase/clsstring.h"
#include "torvbase/clsvariant.h"

namespace torvbase {

class clsNodoBase {
public:
    clsVariant* Key = nullptr;  // owned; null for a keyless node

    clsNodoBase() = default;
    clsNodoBase(const clsNodoBase&) = delete;
    clsNodoBase& operator=(const clsNodoBase&) = delete;
    virtual ~clsNodoBase() { delete Key; }

    // Replaces the key with a copy of the given one (nothing when it is the
    // node's own key object).
    void SetKey(const clsVariant& key) {
        if (&key == Key) return;
        clsVariant* copy = key.Clone();
        delete Key;
        Key = copy;
    }
};

template <class T>
class clsNodo : public clsNodoBase {
public:
    T* Item = nullptr;
    bool Owned = false;  // delete the item when replaced or when the node goes

    ~clsNodo() override {
        if (Owned) delete Item;
    }

    // Replaces the contents: an owned old item that is not the new one is
    // deleted; the node keeps a clone of the key (none for a null key).
    void Set(const clsVariant* key, T* item, bool owned) {
        if (Owned && Item && Item != item) delete Item;
        Item = item;
        if (key != Key) {
            clsVariant* copy = key ? key->Clone() : nullptr;
            delete Key;
            Key = copy;
        }
        Owned = owned;
    }
};

// Order of items for clsCollectionExt::SortByItem; element types provide
// operator< (or specialise this).
template <class T>
int CompareCollectionItems(const T& a, const T& b) {
    if (a < b) return -1;
    if (b < a) return 1;
    return 0;
}

template <class T>
class clsCollection {
public:
    using Node = clsNodo<T>;
    // Receives two nodes (either may be null) and returns <0, 0 or >0.
    using Comparator = int (*)(const Node* a, const Node* b);

    static constexpr unsigned char OwnsItemsFlag = 0x01;
    static constexpr unsigned char KeyOrderFlag = 0x02;  // ascending by key, Find may halve
    static constexpr unsigned char SortedFlag = 0x04;
    static constexpr unsigned char DescendingFlag = 0x08;

    Node** Nodes = nullptr;  // Capacity slots, null beyond the count
    int Count = 0;           // slots in use; a slot inside may be empty
    int Capacity = 0;
    unsigned char Flags = OwnsItemsFlag;

    clsCollection() = default;
    clsCollection(const clsCollection& other) { CopyNodesFrom(other); }
    clsCollection& operator=(const clsCollection& other) {
        if (this != &other) {
            Clear(true);
            CopyNodesFrom(other);
        }
        return *this;
    }
    clsCollection(clsCollection&& other) noexcept { TakeFrom(other); }
    clsCollection& operator=(clsCollection&& other) noexcept {
        if (this != &other) {
            Clear(true);
            TakeFrom(other);
        }
        return *this;
    }
    virtual ~clsCollection() { Clear(true); }

    bool OwnsItems() const { return (Flags & OwnsItemsFlag) != 0; }
    void SetOwnsItems(bool owns) {
        Flags = static_cast<unsigned char>(owns ? (Flags | OwnsItemsFlag) : (Flags & ~OwnsItemsFlag));
    }
    bool IsSorted() const { return (Flags & SortedFlag) != 0; }
    int GetCount() const { return Count; }

    // Appending (duplicate keys are allowed). noOwn: do not take ownership of
    // this item even when the collection owns its items.
    virtual int Add(const clsString& key, T* item, bool noOwn = false) {
        const clsVariantString k(key);
        return Add(&k, item, noOwn);
    }
    virtual int Add(const clsVariant& key, T* item, bool noOwn = false) { return Add(&key, item, noOwn); }
    virtual int Add(const clsVariant* key, T* item, bool noOwn = false) {
        if (!Nodes && !AllocNodes(Capacity)) return -1;
        if (Count + 1 >= Capacity) {
            // Doubling keeps one free slot after the last node.
            const long long wanted = std::max(2LL * Capacity, 2LL);
            if (wanted > 0x7FFFFFFF) return -1;
            Node** old = Nodes;
            const int oldCapacity = Capacity;
            if (!AllocNodes(static_cast<int>(wanted))) {
                Nodes = old;
                Capacity = oldCapacity;
                return -1;
            }
            for (int i = 0; i < Count; ++i) Nodes[i] = old[i];
            delete[] old;
        }
        Node* node = Nodes[Count];
        if (!node) {
            node = new (std::nothrow) Node();
            if (!node) return -1;
            Nodes[Count] = node;
        }
        node->Set(key, item, noOwn ? false : OwnsItems());
        Flags &= static_cast<unsigned char>(~(SortedFlag | KeyOrderFlag));
        return Count++;
    }
    // Appends with a copy of the node's key and the same item pointer.
    virtual int AddNode(const Node* node) {
        if (!node) return -1;
        return Add(node->Key, node->Item, false);
    }
    virtual int Add(T* item, bool noOwn = false) { return Add(static_cast<const clsVariant*>(nullptr), item, noOwn); }

    // The index of a node with an equal key (the item is then not stored and
    // stays the caller's), else appends.
    virtual int AddUnique(const clsString& key, T* item, bool noOwn = false) {
        const clsVariantString k(key);
        return AddUnique(static_cast<const clsVariant&>(k), item, noOwn);
    }
    virtual int AddUnique(const clsVariant& key, T* item, bool noOwn = false) {
        const int at = Find(key);
        return at >= 0 ? at : Add(&key, item, noOwn);
    }

    // Replaces the item (and the key, by a copy of the given one) of the first
    // node with an equal key, else appends.
    virtual int Set(const clsString& key, T* item) {
        const clsVariantString k(key);
        return Set(static_cast<const clsVariant&>(k), item);
    }
    virtual int Set(const clsVariant& key, T* item) {
        const int at = Find(key);
        if (at < 0) return Add(&key, item, false);
        Node* node = Nodes[at];
        if (node->Owned && node->Item && node->Item != item) delete node->Item;
        node->Item = item;
        node->SetKey(key);
        node->Owned = OwnsItems();
        return at;
    }

    // Takes the node out and re-inserts it at the target index.
    virtual bool Move(int from, int to) {
        if (!Nodes || from < 0 || from >= Count || to < 0 || to >= Count || from == to) return false;
        Node* node = Nodes[from];
        if (from < to)
            for (int i = from; i < to; ++i) Nodes[i] = Nodes[i + 1];
        else
            for (int i = from; i > to; --i) Nodes[i] = Nodes[i - 1];
        Nodes[to] = node;
        Flags &= static_cast<unsigned char>(~KeyOrderFlag);
        return true;
    }

    // Deletes the node at the index (its item too when owned, unless keepItem).
    // swapWithLast (without keepItem) moves the last node into the slot; else
    // shift closes the gap; else the slot stays empty inside the count.
    virtual int RemoveAt(int index, bool shift = true, bool keepItem = false, bool swapWithLast = false) {
        if (!Nodes || index < 0 || index >= Count) return Count;
        Node* node = Nodes[index];
        if (node && keepItem) node->Owned = false;
        delete node;
        Nodes[index] = nullptr;
        if (swapWithLast && !keepItem) {
            Nodes[index] = Nodes[Count - 1];
            Nodes[Count - 1] = nullptr;
            --Count;
            Flags &= static_cast<unsigned char>(~KeyOrderFlag);
        } else if (shift) {
            for (int i = index; i + 1 < Count; ++i) Nodes[i] = Nodes[i + 1];
            Nodes[Count - 1] = nullptr;
            --Count;
        }
        return Count;
    }
    virtual int RemoveKey(const clsVariant& key, bool shift = true, bool keepItem = false,
                          bool swapWithLast = false) {
        return RemoveAt(Find(key), shift, keepItem, swapWithLast);
    }
    int RemoveKey(const clsString& key, bool shift = true, bool keepItem = false, bool swapWithLast = false) {
        const clsVariantString k(key);
        return RemoveKey(static_cast<const clsVariant&>(k), shift, keepItem, swapWithLast);
    }
    virtual int RemoveItem(T* item, bool shift = true, bool keepItem = false, bool swapWithLast = false) {
        if (!item || !Nodes || Count == 0) return -1;
        for (int i = 0; i < Count; ++i)
            if (Nodes[i] && Nodes[i]->Item == item) return RemoveAt(i, shift, keepItem, swapWithLast);
        return -1;
    }

    // n <= 0 clears the collection; otherwise the nodes from index n on are
    // deleted (their items kept with keepItem) and the count becomes n.
    virtual int Truncate(int n, bool shift = true, bool keepItem = false, bool swapWithLast = false) {
        (void)shift;
        (void)swapWithLast;
        if (n <= 0) {
            Clear(true);
            return Count;
        }
        while (Count > n) {
            Node* node = Nodes[Count - 1];
            if (node && keepItem) node->Owned = false;
            delete node;
            Nodes[--Count] = nullptr;
        }
        return Count;
    }

    // Drops empty slots and nodes without an item (deleting them), keeping the order.
    virtual int Compact() {
        if (!Nodes) return Count;
        int out = 0;
        for (int i = 0; i < Count; ++i) {
            Node* node = Nodes[i];
            if (!node) continue;
            if (!node->Item) {
                delete node;
                continue;
            }
            Nodes[out++] = node;
        }
        for (int i = out; i < Count; ++i) Nodes[i] = nullptr;
        Count = out;
        return Count;
    }

    // With deleteNodes every node is deleted; the array is released either way.
    virtual void Clear(bool deleteNodes = true) {
        if (Nodes && deleteNodes)
            for (int i = 0; i < Capacity; ++i) delete Nodes[i];
        delete[] Nodes;
        Nodes = nullptr;
        Count = 0;
        Capacity = 0;
        Flags &= static_cast<unsigned char>(~(SortedFlag | KeyOrderFlag));
    }

    // Compacts, sorts (by key, ascending unless the descending bit is set, or
    // by the caller's comparator) and sets the sorted flag.
    virtual void Sort(Comparator compare = nullptr) {
        Compact();
        SortNodes([&](const Node* a, const Node* b) {
            if (compare) return compare(a, b);
            const int r = CompareKeys(a, b);
            return (Flags & DescendingFlag) ? -r : r;
        });
        Flags |= SortedFlag;
        if (!compare && !(Flags & DescendingFlag))
            Flags |= KeyOrderFlag;
        else
            Flags &= static_cast<unsigned char>(~KeyOrderFlag);
    }
    virtual void SortDescending(Comparator compare = nullptr) {
        const unsigned char before = Flags & DescendingFlag;
        Flags |= DescendingFlag;
        Sort(compare);
        Flags = static_cast<unsigned char>((Flags & ~DescendingFlag) | before);
    }

    // Index of a node whose key compares equal, or -1. A collection sorted
    // ascending by key with more than 5 nodes is searched by halving, others
    // linearly (first match).
    int Find(const clsVariant& key) const {
        if (!Nodes) return -1;
        if ((Flags & SortedFlag) && (Flags & KeyOrderFlag) && Count > 5) return BinaryFind(key);
        for (int i = 0; i < Count; ++i) {
            const Node* node = Nodes[i];
            if (node && node->Key && node->Key->Compare(key) == 0) return i;
        }
        return -1;
    }
    int IndexOfString(const clsString& key) const { return Find(clsVariantString(key)); }

    Node* GetNodeAt(int index) const {
        if (!Nodes || index < 0 || index >= Count) return nullptr;
        return Nodes[index];
    }
    T* GetItemAt(int index) const {
        const Node* node = GetNodeAt(index);
        return node ? node->Item : nullptr;
    }
    clsString GetKeyText(int index) const {
        const Node* node = GetNodeAt(index);
        if (!node || !node->Key) return clsString();
        return node->Key->AsString();
    }

    // Default key order: an empty slot before a node, a keyless node before a
    // keyed one, else the keys' Compare.
    static int CompareKeys(const Node* a, const Node* b) {
        if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
        if (!a->Key || !b->Key) return (a->Key ? 1 : 0) - (b->Key ? 1 : 0);
        return a->Key->Compare(*b->Key);
    }

protected:
    bool AllocNodes(int n) {
        const int cap = n < 1 ? 2 : n;
        Node** fresh = new (std::nothrow) Node*[static_cast<std::size_t>(cap)]();
        if (!fresh) return false;
        Nodes = fresh;
        Capacity = cap;
        return true;
    }

    template <class Cmp>
    void SortNodes(Cmp cmp) {
        if (Count < 2) return;
        std::stable_sort(Nodes, Nodes + Count, [&](const Node* a, const Node* b) { return cmp(a, b) < 0; });
    }

private:
    // Halving search in ascending key order; a probe on an empty slot moves
    // to the nearest node below it within the range, else above it; a keyless
    // node counts as less than any key.
    int BinaryFind(const clsVariant& key) const {
        int lo = 0, hi = Count - 1;
        while (lo <= hi) {
            const int mid = lo + (hi - lo) / 2;
            int p = mid;
            while (p >= lo && !Nodes[p]) --p;
            if (p < lo) {
                p = mid + 1;
                while (p <= hi && !Nodes[p]) ++p;
                if (p > hi) return -1;
            }
            const Node* node = Nodes[p];
            const int r = node->Key ? node->Key->Compare(key) : -1;
            if (r == 0) return p;
            if (r < 0)
                lo = p + 1;
            else
                hi = p - 1;
        }
        return -1;
    }

    void CopyNodesFrom(const clsCollection& other) {
        Flags = static_cast<unsigned char>(other.Flags & OwnsItemsFlag);
        for (int i = 0; i < other.Count; ++i) {
            const Node* node = other.Nodes[i];
            if (!node) continue;
            T* item = node->Item;
            if (item && node->Owned) item = new T(*item);
            const int at = Add(node->Key, item, true);
            if (at >= 0) Nodes[at]->Owned = node->Owned;
        }
        Flags = static_cast<unsigned char>((Flags & ~(SortedFlag | KeyOrderFlag)) |
                                           (other.Flags & (SortedFlag | KeyOrderFlag)));
    }

    void TakeFrom(clsCollection& other) noexcept {
        Nodes = std::exchange(other.Nodes, nullptr);
        Count = std::exchange(other.Count, 0);
        Capacity = std::exchange(other.Capacity, 0);
        Flags = other.Flags;
    }
};

// Adds a sort by the items themselves.
template <class T>
class clsCollectionExt : public clsCollection<T> {
public:
    using Node = typename clsCollection<T>::Node;

    // Descending puts the greater items first and nodes without an item last;
    // ascending the smaller first and nodes without an item first.
    virtual void SortByItem(bool descending) {
        this->Compact();
        if (descending)
            this->Flags |= clsCollection<T>::DescendingFlag;
        else
            this->Flags &= static_cast<unsigned char>(~clsCollection<T>::DescendingFlag);
        this->SortNodes([&](const Node* a, const Node* b) {
            const T* x = a ? a->Item : nullptr;
            const T* y = b ? b->Item : nullptr;
            int r;
            if (!x || !y)
                r = (x ? 1 : 0) - (y ? 1 : 0);
            else
                r = CompareCollectionItems(*x, *y);
            return descending ? -r : r;
        });
        this->Flags |= clsCollection<T>::SortedFlag;
        this->Flags &= static_cast<unsigned char>(~clsCollection<T>::KeyOrderFlag);
    }
};

// The keyed list of texts; keys are clsVariantString texts, so lookups
// ignore letter case. Texts are copied into items owned by the list.
class clsStrings : public clsCollection<clsString> {
public:
    using clsCollection<clsString>::Add;
    using clsCollection<clsString>::Set;

    clsStrings() = default;
    clsStrings(const clsString& text, char separator);
    clsStrings(const clsStrings&) = default;
    clsStrings& operator=(const clsStrings&) = default;
    clsStrings(clsStrings&&) noexcept = default;
    clsStrings& operator=(clsStrings&&) noexcept = default;

    // Appends each piece as a keyless item; a final separator adds no empty piece.
    int AddSplit(const clsString& text, char separator);
    // Appends pieces with keys by keyMode: 0 none, 1 the piece itself,
    // 2 key=item split at the first "=", 3 the key as in 2 and the whole piece
    // as item. trim drops blanks around pieces (and keys and items); quotes
    // keeps separators inside single quotes within their piece.
    int Split(const clsString& text, char separator, int keyMode = 0, bool trim = false, bool quotes = false);
    int SetSplit(const clsString& text, char separator, int keyMode = 0, bool trim = false, bool quotes = false);
    // Clears, then splits the text into lines (CR LF or LF).
    int SetLines(const clsString& text, int keyMode = 0);
    clsString Join(const clsString& separator, bool withKeys = false) const;

    clsString GetAt(int index) const;
    clsString Get(const clsString& key) const;
    // The item under the key; its node is deleted and its slot left empty.
    clsString Extract(const clsString& key);
    void AddText(const clsString& text);
    int AddValue(const char* key, const clsString& value, bool replace = false);
    int Set(const clsString& key, const clsString& value, bool replace = true);
    clsStrings& CopyFrom(const clsStrings& other);
    clsStrings& AddFrom(const clsStrings& other, bool allowDuplicates = false);

private:
    int AppendPiece(const clsString& key, const clsString& item, bool keyed);
};

// The keyed list of integers.
class clsIntegers : public clsCollection<int> {};

}  // namespace torvbase
