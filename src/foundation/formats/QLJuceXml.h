#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

/*
    JUCE's XML reader over text that came from outside or from storage (files, sounds' metadata,
    states and presets, the clipboard, the network). Every such text goes through these calls,
    never through juce::parseXML or juce::XmlDocument directly: the text must be strictly valid
    UTF-8 and pass the walk of platform/xml/QLJuceXmlWalk.h (what the reader would never finish,
    run past, or nest too deep on). Everything else is parsed exactly as juce::parseXML does.
*/

/** Why juce::parseXML must not be given the text; empty when it may. */
juce::String juceXmlRefusal (const juce::String& text);

/** juceXmlRefusal (text) is empty. */
bool juceXmlParsesSafely (const juce::String& text);

/** juce::parseXML (text), or null when the text is malformed or unsafe to parse; a refusal is
    logged, naming the current QLXmlSource. */
std::unique_ptr<juce::XmlElement> parseJuceXml (const juce::String& text);

/** As above, with `error` set to the refusal or to the reader's own last complaint (a complaint
    it carried on after leaves the element returned); empty when there was neither. */
std::unique_ptr<juce::XmlElement> parseJuceXml (const juce::String& text, juce::String& error);

/** The file's whole text through parseJuceXml (the file named in a refusal); null when it cannot
    be read. */
std::unique_ptr<juce::XmlElement> parseJuceXml (const juce::File& file);

/** juce::ValueTree::fromXml (text) over parseJuceXml: an invalid tree when it does not parse. */
juce::ValueTree valueTreeFromJuceXml (const juce::String& text);
