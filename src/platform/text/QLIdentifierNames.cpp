/*
 * Looks the text up in a map of the thread's own, which needs no lock, and makes an Identifier on
 * a miss.
 */
#include "platform/text/QLIdentifierNames.h"

#include <unordered_map>

const juce::Identifier& QLIdentifierNames::named (const juce::String& text)
{
    thread_local std::unordered_map<juce::String, juce::Identifier> made;
    if (const auto found = made.find (text); found != made.end())
        return found->second;
    // Clearing comes before the insert, so the reference returned below stays valid.
    if (made.size() >= 256)
        made.clear();
    return made.emplace (text, juce::Identifier (text)).first->second;
}
