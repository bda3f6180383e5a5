#ifndef SYLVARIN_COUNTEDLIST_H
#define SYLVARIN_COUNTEDLIST_H

#include <vector>

// Lists and slots that hold a counted reference to each object they keep.
namespace Quendral
{
namespace Sylvarin
{
namespace CountedList
{
template <class T>
void AddTo(std::vector<T*>& list, T* item)
{
    if (!item)
        return;
    item->AddRef();
    list.push_back(item);
}

// The caller checks the index.
template <class T>
void RemoveAt(std::vector<T*>& list, unsigned index)
{
    T* item = list[index];
    if (!item)
        return;
    list.erase(list.begin() + index);
    item->Release();
}

template <class T>
void RemoveFirst(std::vector<T*>& list, T* item)
{
    for (unsigned i = 0; i < list.size(); ++i)
    {
        if (list[i] == item)
        {
            RemoveAt(list, i);
            return;
        }
    }
}

// Empties the list before releasing, so a destructor that looks at the list finds it empty.
template <class T>
void ReleaseAll(std::vector<T*>& list)
{
    std::vector<T*> items;
    items.swap(list);
    for (T* item : items)
        if (item)
            item->Release();
}

// Takes the new reference before dropping the old one, so setting the same object is safe.
template <class T>
void Store(T*& slot, T* item)
{
    if (item)
        item->AddRef();
    T* old = slot;
    slot = item;
    if (old)
        old->Release();
}
}
}
}

#endif
