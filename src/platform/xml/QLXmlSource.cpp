/*
 * Keeps the name of the XML source being read in a thread-local string that each QLXmlSource
 * replaces and its destructor puts back, so the objects must end in reverse order of creation. The
 * log messages take their source from it.
 */
#include "platform/xml/QLXmlSource.h"

namespace
{
thread_local juce::String currentXmlSource;
}

QLXmlSource::QLXmlSource (const juce::String& name) : previous (currentXmlSource)
{
    currentXmlSource = name;
}

QLXmlSource::~QLXmlSource()
{
    currentXmlSource = previous;
}

juce::String QLXmlSource::current()
{
    return currentXmlSource;
}

juce::String QLXmlSource::within (const juce::String& part)
{
    return currentXmlSource.isNotEmpty() ? currentXmlSource + " (" + part + ")" : part;
}

void QLXmlSource::logRefusal (const juce::String& reason)
{
    const auto what = currentXmlSource.isNotEmpty() ? currentXmlSource : juce::String ("text");
    juce::Logger::writeToLog ("Unable to read the XML of " + what + ": " + reason);
}

juce::String QLXmlSource::bounded (const juce::String& text, const juce::String& field)
{
    // Counting stops at the bound, so a text of gigabytes costs no more than one of the bound.
    auto p = text.getCharPointer();
    // Counts characters, not bytes. A text of exactly 65536 runs the loop out, is then found to be
    // at its end and returns uncut; one of 65537 is cut.
    for (int i = 0; i < maxTextLength; ++i)
        if (p.getAndAdvance() == 0)
            return text;
    if (p.isEmpty())
        return text;

    juce::Logger::writeToLog ("The text of " + field + " in "
                              + (currentXmlSource.isNotEmpty() ? currentXmlSource : juce::String ("a file"))
                              + " is cut to its first " + juce::String (maxTextLength) + " characters");
    return juce::String (text.getCharPointer(), (size_t) maxTextLength);
}
