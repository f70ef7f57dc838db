/*
 * Keeps one shared menu look alive for as long as someone holds a Ptr to it. The global pointer
 * does not own the object; the destructor clears it, so a later getInstance makes a new one.
 */
#include "sampler/pages/look/QLFerriteMenuLookAndFeel.h"

namespace
{
juce::CriticalSection ferriteMenuLookLock;
QLFerriteMenuLookAndFeel* ferriteMenuLook = nullptr;
bool ferriteMenuLookBeingMade = false;
}

QLFerriteMenuLookAndFeel::Ptr QLFerriteMenuLookAndFeel::getInstance()
{
    const juce::ScopedLock sl (ferriteMenuLookLock);
    if (ferriteMenuLook == nullptr)
    {
        // The lock is re-entrant, so a call from within the constructor gets this far instead of
        // deadlocking; the flag stops endless recursion.
        if (ferriteMenuLookBeingMade)
        {
            jassertfalse;   // asked for from inside its own construction
            return nullptr;
        }
        ferriteMenuLookBeingMade = true;
        ferriteMenuLook = new QLFerriteMenuLookAndFeel();
        ferriteMenuLookBeingMade = false;
    }
    return Ptr (ferriteMenuLook);
}

QLFerriteMenuLookAndFeel::QLFerriteMenuLookAndFeel() = default;

QLFerriteMenuLookAndFeel::~QLFerriteMenuLookAndFeel()
{
    const juce::ScopedLock sl (ferriteMenuLookLock);
    if (ferriteMenuLook == this)
        ferriteMenuLook = nullptr;
}

juce::Font QLFerriteMenuLookAndFeel::getPopupMenuFont()
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), 11.0f, juce::Font::plain).withPointHeight (11.0f);
}
