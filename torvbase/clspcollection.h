// clsPCollection<T>: a growable array of item pointers.
//
// Every item is its own heap object (also for scalar element types). When
// OwnsItems is set the list deletes its items on removal, on Clear and on
// destruction. A slot inside the count may hold a null pointer; readers skip
// such slots. Slots at and after the count are never read.
#pragma once

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace torvbase {

template <class T>
class clsPCollection {
public:
    T** Items = nullptr;    // Capacity slots; null while nothing was reserved
    int Count = 0;          // slots in use, from index 0
    int Capacity = 0;       // slots of the array
    bool OwnsItems = true;  // delete items on removal, clearing, destruction

    static constexpr std::size_t LargeArrayBytes = std::size_t{1} << 17;

    clsPCollection() = default;

    // An owning list copies its items; a non-owning one copies the pointers.
    clsPCollection(const clsPCollection& other) { CopyFrom(other); }
    clsPCollection& operator=(const clsPCollection& other) {
        if (this != &other) {
            Clear(false);
            CopyFrom(other);
        }
        return *this;
    }
    clsPCollection(clsPCollection&& other) noexcept { TakeFrom(other); }
    clsPCollection& operator=(clsPCollection&& other) noexcept {
        if (this != &other) {
            Clear(false);
            TakeFrom(other);
        }
        return *this;
    }

    virtual ~clsPCollection() { Clear(false); }

    int GetCount() const { return Count; }

    // Makes room for n slots. With an array, n below the count fails and n not
    // above the capacity changes nothing.
    bool Reserve(int n) {
        if (Items) {
            if (n < Count) return false;
            if (n <= Capacity) return true;
        }
        const int cap = n < 1 ? 1 : n;
        const std::size_t bytes = static_cast<std::size_t>(cap) * sizeof(T*);
        T** fresh;
        if (Items && bytes >= LargeArrayBytes) {
            // A large array is remapped, never held twice.
            fresh = static_cast<T**>(std::realloc(static_cast<void*>(Items), bytes));
            if (!fresh) return false;
        } else {
            fresh = static_cast<T**>(std::malloc(bytes));
            if (!fresh) return false;
            for (int i = 0; i < Count; ++i) fresh[i] = Items[i];
            std::free(static_cast<void*>(Items));
        }
        for (int i = Count; i < cap; ++i) fresh[i] = nullptr;
        Items = fresh;
        Capacity = cap;
        return true;
    }

    // Appends the pointer; the slot index, or -1 when growing fails.
    int Add(T* item) {
        if (!Grow(1)) return -1;
        Items[Count] = item;
        return Count++;
    }

    // Appends count separate copies of value; the index of the first copy,
    // or -1 when count < 1 or growing fails (the list is then unchanged).
    int AddValue(const T& value, int count = 1) {
        if (count < 1) return -1;
        const int first = Count;
        for (int i = 0; i < count; ++i) {
            T* copy = new (std::nothrow) T(value);
            if (!copy || Add(copy) < 0) {
                delete copy;
                Truncate(first);
                return -1;
            }
        }
        return first;
    }

    // Inserts at the index (moving the tail up); a negative index, or one past
    // the count, appends. Returns the position, or -1 when growing fails.
    int InsertAt(T* item, int index) {
        if (!Items && !Reserve(index < INT_MAX ? index + 1 : 1)) return -1;
        if (index < 0 || index > Count) index = Count;
        if (!Grow(1)) return -1;
        for (int i = Count; i > index; --i) Items[i] = Items[i - 1];
        Items[index] = item;
        ++Count;
        return index;
    }

    // The item at the index; null when outside 0..Count-1 or the slot is empty.
    T* GetAt(int index) const {
        if (!Items || index < 0 || index >= Count) return nullptr;
        return Items[index];
    }

    // Stores the item at the index. A negative index is ignored (false). An
    // index at or past the count grows the list with empty slots up to it.
    // An owned old item that is not the new one is deleted.
    bool SetAt(int index, T* item) {
        if (index < 0) return false;
        if (index >= Count) {
            if (index == INT_MAX || !Reserve(index + 1)) return false;
            for (int i = Count; i <= index; ++i) Items[i] = nullptr;
            Count = index + 1;
        }
        T* old = Items[index];
        if (OwnsItems && old && old != item) delete old;
        Items[index] = item;
        return true;
    }

    // Removes the slot (deleting an owned item), moves the tail down and drops
    // trailing empty slots.
    bool RemoveAt(int index) {
        if (!Items || index < 0 || index >= Count) return false;
        if (OwnsItems) delete Items[index];
        Items[index] = nullptr;
        for (int i = index; i + 1 < Count; ++i) Items[i] = Items[i + 1];
        --Count;
        Items[Count] = nullptr;
        while (Count > 0 && !Items[Count - 1]) --Count;
        return true;
    }

    // Deletes owned items; count 0. keepArray keeps the array and capacity.
    void Clear(bool keepArray) {
        if (Items && OwnsItems) {
            for (int i = 0; i < Count; ++i) {
                delete Items[i];
                Items[i] = nullptr;
            }
        }
        Count = 0;
        if (!keepArray) {
            std::free(static_cast<void*>(Items));
            Items = nullptr;
            Capacity = 0;
        }
    }

protected:
    // Ensures room for `extra` more slots with the quarter-plus-one growth.
    bool Grow(int extra) {
        if (!Items && !Reserve(1)) return false;
        if (static_cast<long long>(Count) + extra <= Capacity) return true;
        long long cap = Count < 1 ? 1 : static_cast<long long>(Capacity) * 5 / 4 + 1;
        if (cap < static_cast<long long>(Count) + extra) cap = static_cast<long long>(Count) + extra;
        if (cap > INT_MAX) cap = INT_MAX;
        if (static_cast<long long>(Count) + extra > cap) return false;
        return Reserve(static_cast<int>(cap));
    }

    // Removes (and deletes when owned) every slot from n on.
    void Truncate(int n) {
        while (Count > n) {
            --Count;
            if (OwnsItems) delete Items[Count];
            Items[Count] = nullptr;
        }
    }

private:
    void CopyFrom(const clsPCollection& other) {
        OwnsItems = other.OwnsItems;
        if (!other.Items) return;
        if (!Reserve(other.Capacity > other.Count ? other.Capacity : other.Count)) throw std::bad_alloc();
        for (int i = 0; i < other.Count; ++i) {
            T* src = other.Items[i];
            Items[i] = (src && OwnsItems) ? new T(*src) : src;
            Count = i + 1;
        }
    }

    void TakeFrom(clsPCollection& other) noexcept {
        Items = std::exchange(other.Items, nullptr);
        Count = std::exchange(other.Count, 0);
        Capacity = std::exchange(other.Capacity, 0);
        OwnsItems = other.OwnsItems;
    }
};

template <class T>
class clsC : public clsPCollection<T> {};

}  // namespace torvbase
