#include "widgets/lists/ListOrdering.h"

#include "app/preferences/QLApplication.h"

#include <functional>

namespace
{
int listOrderingPosition (const juce::ValueTree& order, const juce::String& name)
{
    for (int i = 0; i < order.getNumChildren(); ++i)
        if (order.getChild (i).getProperty ("source").toString() == name)
            return i;

    return -1;
}

int listOrderingCompareFields (const juce::ValueTree& order, const juce::String& a, const juce::String& b)
{
    const auto pa = listOrderingPosition (order, a), pb = listOrderingPosition (order, b);

    if (pa < 0 && pb < 0)  return a.compare (b);
    if (pa < 0)            return 1;
    if (pb < 0)            return -1;
    return pa < pb ? -1 : (pa > pb ? 1 : 0);
}

int listOrderingCompareDatabases (const juce::ValueTree& order, const juce::String& a, const juce::String& b)
{
    const auto pa = listOrderingPosition (order, a), pb = listOrderingPosition (order, b);

    if (pa >= 0 && pb >= 0)
        return pa < pb ? -1 : (pa > pb ? 1 : 0);

    // The in-memory database goes to the very front unless the user placed it: this holds in
    // both argument orders, so its place does not depend on the order names were found in.
    const auto ramA = pa < 0 && a == "RAM DB", ramB = pb < 0 && b == "RAM DB";
    if (ramA || ramB)
        return ramA == ramB ? 0 : (ramA ? -1 : 1);

    if (pa >= 0)  return -1;
    if (pb >= 0)  return 1;
    return a.compare (b);
}

// The halving insertion juce's sorted arrays use, kept step for step so that names the
// comparator calls equal land where users have always seen them.
void listOrderingInsertSorted (juce::StringArray& list, const juce::String& name,
                               const std::function<int (const juce::String&, const juce::String&)>& compare)
{
    int first = 0, last = list.size();

    while (first < last)
    {
        if (compare (name, list[first]) == 0)
        {
            ++first;
            break;
        }

        const int half = (first + last) / 2;

        if (half == first)
        {
            if (compare (name, list[half]) >= 0)
                ++first;
            break;
        }

        if (compare (name, list[half]) >= 0)
            first = half;
        else
            last = half;
    }

    list.insert (first, name);
}
}

SharedNameList sortByDatabaseOrder (SharedNameList names)
{
    const auto order = QLApplication::getInstance()->v5Prefs.getChildWithName ("dbOrder");

    if (! order.isValid() || names == nullptr)
        return names;

    auto sorted = std::make_shared<juce::StringArray>();
    for (auto& name : *names)
        listOrderingInsertSorted (*sorted, name, [&order] (const juce::String& a, const juce::String& b)
                                  { return listOrderingCompareDatabases (order, a, b); });
    return sorted;
}

SharedNameList sortByFieldOrder (const juce::StringArray& names)
{
    const auto order = QLApplication::getInstance()->v5Prefs.getChildWithName ("fieldOrder");

    if (! order.isValid())
        return std::make_shared<juce::StringArray> (names);

    auto sorted = std::make_shared<juce::StringArray>();
    for (auto& name : names)
        listOrderingInsertSorted (*sorted, name, [&order] (const juce::String& a, const juce::String& b)
                                  { return listOrderingCompareFields (order, a, b); });
    return sorted;
}
