#pragma once

#include <juce_core/juce_core.h>

/*
    What the XML readers say when they refuse outside text, and the bound on what one text read
    from a file may hold. A reader does not know which file its text came from; the caller that
    does (the metadata gateway around a file's chunks, a loader around its file) names it for
    the readers running on its thread while a QLXmlSource lives.
*/
class QLXmlSource
{
public:
    explicit QLXmlSource (const juce::String& name);
    ~QLXmlSource();

    /** The innermost name given on this thread, or "" when none is. */
    static juce::String current();

    /** The current source with the part of it named: "<source> (<part>)", or the part alone. */
    static juce::String within (const juce::String& part);

    /** Logs "Unable to read the XML of <source>: <reason>" ("of text" when no source is named). */
    static void logRefusal (const juce::String& reason);

    /** The most characters one text read from a file keeps. A record field longer than this is
        never useful, and the panels that lay it out would freeze on it. */
    static constexpr int maxTextLength = 65536;

    /** The text cut to maxTextLength characters, with a note in the log naming the field and the
        source when it was cut. */
    static juce::String bounded (const juce::String& text, const juce::String& field);

private:
    juce::String previous;
    JUCE_DECLARE_NON_COPYABLE (QLXmlSource)
};
