// The library's owning list of pointers: elements stay in the order they were
// added, the block of pointers grows and shrinks by a fixed granularity, and
// the array destroys what it holds. Indexing is unchecked: callers keep
// 0 <= index < Count().
#pragma once

#include "jingle/JingleTypes.h"
#include "jingle/Osa.h"

template <typename T>
class CNcPointerArray
{
public:
    explicit CNcPointerArray(int granularity) : iGranularity(granularity > 0 ? granularity : 1) {}
    ~CNcPointerArray() { Clear(); }
    CNcPointerArray(const CNcPointerArray&) = delete;
    CNcPointerArray& operator=(const CNcPointerArray&) = delete;

    int Count() const { return iCount; }
    int Capacity() const { return iCapacity; }
    T* operator[](int index) const { return iItems[index]; }

    // Takes ownership; KNcErrNoMemory (and the element stays the caller's)
    // when the block cannot grow.
    int Add(T* element)
    {
        if (iCount == iCapacity) {
            const int capacity = iCapacity + iGranularity;
            void* block = iItems ? COsa::Realloc(iItems, capacity * static_cast<int>(sizeof(T*)))
                                 : COsa::Alloc(capacity * static_cast<int>(sizeof(T*)));
            if (!block)
                return KNcErrNoMemory;
            iItems = static_cast<T**>(block);
            iCapacity = capacity;
        }
        iItems[iCount++] = element;
        return KNcErrNone;
    }

    // Takes the element out and hands it to the caller.
    T* Remove(int index)
    {
        T* element = iItems[index];
        for (int i = index; i + 1 < iCount; ++i)
            iItems[i] = iItems[i + 1];
        --iCount;
        if (iCount < iCapacity - iGranularity) {
            const int capacity = iCapacity - iGranularity;
            if (capacity == 0) {
                COsa::Free(iItems);
                iItems = nullptr;
                iCapacity = 0;
            } else if (void* block = COsa::Realloc(iItems, capacity * static_cast<int>(sizeof(T*)))) {
                iItems = static_cast<T**>(block);
                iCapacity = capacity;
            }
        }
        return element;
    }

    void Delete(int index) { delete Remove(index); }

    void Clear()
    {
        for (int i = 0; i < iCount; ++i)
            delete iItems[i];
        COsa::Free(iItems);
        iItems = nullptr;
        iCount = 0;
        iCapacity = 0;
    }

private:
    T** iItems = nullptr;
    int iGranularity;
    int iCount = 0;
    int iCapacity = 0;
};
