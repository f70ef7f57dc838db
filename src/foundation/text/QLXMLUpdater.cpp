/*
 * Splits two version texts into tokens and compares them pair by pair. The first unequal pair
 * decides; if all shared pairs tie, the first extra token of the longer text does. Tokens are
 * never empty, which classOf relies on when it looks only at the first character.
 */
#include "foundation/text/QLXMLUpdater.h"

namespace
{
// Ranked so that a larger value is the newer class at the same position.
enum TokenClass { letters = 0, dot = 1, digits = 2 };

TokenClass classOf (juce::juce_wchar c) noexcept
{
    if (c == '.')
        return dot;

    return (c >= '0' && c <= '9') ? digits : letters;
}

TokenClass classOf (const juce::String& token) noexcept
{
    return classOf (token[0]);
}
} // namespace

boost::shared_ptr<juce::StringArray> QLXMLUpdater::tokenizeVersion (const juce::String& text)
{
    auto tokens = boost::make_shared<juce::StringArray>();
    juce::String current;
    juce::juce_wchar previous = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        // A dot always stands alone, even next to another dot, while other runs grow until the
        // class changes: 13b4 becomes 13, b and 4.
        if (current.isNotEmpty() && (classOf (c) != classOf (previous) || previous == '.'))
        {
            tokens->add (current);
            current.clear();
        }

        current += juce::String::charToString (c);
        previous = c;
    }

    if (current.isNotEmpty())
        tokens->add (current);

    return tokens;
}

int QLXMLUpdater::compareVersions (const juce::String& first, const juce::String& second)
{
    const auto a = tokenizeVersion (first);
    const auto b = tokenizeVersion (second);
    const auto n = juce::jmin (a->size(), b->size());

    for (int i = 0; i < n; ++i)
    {
        const auto& ta = a->getReference (i);
        const auto& tb = b->getReference (i);
        const auto ca = classOf (ta);
        const auto cb = classOf (tb);

        // 5.2.1 against 5.2b1 differs at the fourth token: a dot outranks letters, so the first is
        // newer.
        if (ca != cb)
            return ca > cb ? 1 : -1;

        if (ca == digits)
        {
            const auto va = ta.getLargeIntValue();
            const auto vb = tb.getLargeIntValue();

            if (va != vb)
                return va > vb ? 1 : -1;
        }
        else if (ca == letters)
        {
            const auto order = ta.compareIgnoreCase (tb);

            if (order != 0)
                return order > 0 ? 1 : -1;
        }
    }

    if (a->size() == b->size())
        return 0;

    // The longer text decides by what it continues with: more numbers mean newer, letters a pre-release.
    const auto firstIsLonger = a->size() > b->size();
    const auto& next = firstIsLonger ? a->getReference (n) : b->getReference (n);
    const auto longerIsNewer = classOf (next) != letters;
    // For 5.2 against 5.2b1 the second is longer and goes on with letters, so both flags are false
    // and the result is 1. For 5.2 against 5.2.1 they are false and true, which gives -1.
    return (firstIsLonger == longerIsNewer) ? 1 : -1;
}
