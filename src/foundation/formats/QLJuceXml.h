#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

/*
    JUCE's XML reader over text that came from outside (files, sounds' metadata, the clipboard,
    the network). The reader never returns from one malformed shape: a processing instruction
    ("<?...?>") inside an element followed, past any white space, comments and further
    instructions, by text. It then rolls back to the instruction and reads it again forever.
    These calls refuse that shape (nothing is parsed, as for any other malformed text) and parse
    everything else exactly as juce::parseXML does.
*/

/** False for text on which juce::parseXML would never return. */
bool juceXmlParsesSafely (const juce::String& text);

/** juce::parseXML (text), or null when the text is malformed or unsafe to parse. */
std::unique_ptr<juce::XmlElement> parseJuceXml (const juce::String& text);

/** The file's whole text through parseJuceXml; null when it cannot be read. */
std::unique_ptr<juce::XmlElement> parseJuceXml (const juce::File& file);

/** juce::ValueTree::fromXml (text) over parseJuceXml: an invalid tree when it does not parse. */
juce::ValueTree valueTreeFromJuceXml (const juce::String& text);
