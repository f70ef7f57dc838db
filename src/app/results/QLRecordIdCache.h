#pragma once

#include <list>
#include <unordered_map>
#include <utility>

/**
    The results list model's caches of fetched rows and file paths by record id: at most
    `capacity` entries, the least recently used one dropped first. Putting an id that is already
    there keeps the stored value and only makes it the most recent, so a dictionary that cells
    already hold is never replaced under them. Owned by the model; message thread only, no lock.
*/
template <typename Value>
class QLRecordIdCache
{
public:
    explicit QLRecordIdCache (int capacityToUse) : capacity ((size_t) (capacityToUse > 0 ? capacityToUse : 1)) {}

    void put (int id, const Value& value)
    {
        if (auto found = index.find (id); found != index.end())
        {
            order.splice (order.begin(), order, found->second);
            return;
        }

        order.emplace_front (id, value);
        index[id] = order.begin();

        if (order.size() > capacity)
        {
            index.erase (order.back().first);
            order.pop_back();
        }
    }

    /** The stored value (made the most recent), or a default value. */
    Value get (int id)
    {
        auto found = index.find (id);
        if (found == index.end())
            return {};

        order.splice (order.begin(), order, found->second);
        return found->second->second;
    }

    bool contains (int id) const  { return index.count (id) != 0; }
    void clear()                  { index.clear(); order.clear(); }
    int size() const noexcept     { return (int) order.size(); }
    int getCapacity() const noexcept { return (int) capacity; }

private:
    using Entries = std::list<std::pair<int, Value>>;

    size_t capacity;
    Entries order;     // most recent first
    std::unordered_map<int, typename Entries::iterator> index;
};
