// clsVCollection: a growable vector of 8-byte entries with an optional release
// callback, and clsTCollection<T>, its typed form whose entries point at
// objects of T. An entry of 0 is empty: never released, never found, and the
// value new space is filled with.
#pragma once

#include <cstdint>

namespace torvbase {

class clsVCollection {
public:
    using Entry = uint64_t;
    // Releases what an entry stands for and sets the entry to 0.
    using ReleaseFunction = void (*)(Entry* entry);
    // <0, 0 or >0 when the first entry belongs before, level with or after the second.
    using CompareFunction = int (*)(const Entry* a, const Entry* b);

    explicit clsVCollection(ReleaseFunction release = nullptr, bool owns = false)
        : Release(release), Owns(owns) {}
    clsVCollection(const clsVCollection&) = delete;
    clsVCollection& operator=(const clsVCollection&) = delete;

    // Drops its own entries and appends the other's in order. When the other
    // collection owns what its entries stand for, the copies here are borrowed
    // (Owns is cleared), so nothing is ever released twice.
    virtual clsVCollection& Assign(const clsVCollection& other);
    virtual ~clsVCollection();

    virtual Entry* GetAt(int index) const;
    virtual bool Reserve(int capacity);
    virtual void Clear(bool release);
    virtual bool RemoveAt(int index, bool shift);
    virtual void Compact();
    virtual bool Swap(int i, int j);
    virtual bool Move(int from, int to);
    virtual int InsertAt(Entry value, int index);
    // Past the count: with grow, empty entries are appended up to the index;
    // without, nothing changes.
    virtual void SetAt(int index, Entry value, bool grow);
    virtual int IndexOf(Entry value) const;
    virtual int Add(Entry value);
    virtual void Sort(CompareFunction compare);

    void QuickSort(int lo, int hi, CompareFunction compare);
    static void InitEntry(Entry* entry) { *entry = 0; }

    int GetCount() const { return Count; }
    int GetCapacity() const { return Capacity; }
    bool OwnsEntries() const { return Owns; }

protected:
    void ReleaseEntry(Entry* entry) const {
        if (Owns && Release && *entry != 0) Release(entry);
    }
    // Makes room for one more entry.
    bool GrowForOne();

    Entry* Entries = nullptr;
    ReleaseFunction Release = nullptr;
    int Count = 0;
    int Capacity = 0;
    bool Owns = false;
};

// Deletes the object an entry points to (through its virtual destructor) and
// empties the entry.
template <class T>
void ReleaseObjectEntry(clsVCollection::Entry* entry) {
    if (*entry != 0) delete reinterpret_cast<T*>(static_cast<uintptr_t>(*entry));
    *entry = 0;
}

template <class T>
class clsTCollection : public clsVCollection {
public:
    explicit clsTCollection(bool owns = true) : clsVCollection(&ReleaseObjectEntry<T>, owns) {}
    ~clsTCollection() override = default;

    static Entry ToEntry(T* item) { return static_cast<Entry>(reinterpret_cast<uintptr_t>(item)); }
    T* Item(int index) const {
        const Entry* e = GetAt(index);
        return e ? reinterpret_cast<T*>(static_cast<uintptr_t>(*e)) : nullptr;
    }
    int Add(T* item) { return clsVCollection::Add(ToEntry(item)); }
    using clsVCollection::Add;
};

}  // namespace torvbase
