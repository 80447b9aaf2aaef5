#pragma once
// The fixed slot table every coordinator keeps its items in. The count includes holes, so an
// item keeps its slot (and its drawing order) while earlier items come and go; a new item fills
// the first hole before it is appended.
#include <array>

template <class T, int N> class Slots {
    std::array<T*, N> items{};
    int used = 0;

public:
    static constexpr int capacity = N;

    // False when every slot below the limit is taken; the table is then unchanged.
    bool add(T* item) {
        for (int i = 0; i < used; ++i)
            if (!items[i]) {
                items[i] = item;
                return true;
            }
        if (used >= N)
            return false;
        items[used++] = item;
        return true;
    }

    // Empties every slot holding the item, then drops the trailing holes from the count.
    bool remove(const T* item) {
        bool removed = false;
        for (int i = 0; i < used; ++i)
            if (items[i] == item && item) {
                items[i] = nullptr;
                removed = true;
            }
        while (used > 0 && !items[used - 1])
            --used;
        return removed;
    }

    int count() const { return used; }
    T* operator[](int i) const { return items[i]; }

    // Calls f on every filled slot in slot order. The count is read afresh at each step, so f
    // may remove items (its own or others) while the walk runs.
    template <class F> void each(F&& f) const {
        for (int i = 0; i < used; ++i)
            if (T* const item = items[i])
                f(item);
    }
};
