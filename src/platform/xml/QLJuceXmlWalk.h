#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/*
    JUCE's XML reader (juce::parseXML, juce::XmlDocument, and the properties file and value trees
    that read through it) can be made to
    - never return: a processing instruction inside an element followed, past any white space,
      comments and further instructions, by text (the reader rolls back to the instruction and
      reads it again for ever), or an entity declaration whose text it resolves in a loop;
    - overflow the stack: it recurses once per nesting level;
    - read past the end of the text: a hexadecimal character reference cut off by it;
    - store text that is no UTF-8 (character references naming no character);
    - take quadratic time (unterminated references and closing tags scanned again at every step);
    - expand a declared entity at every use.
    The walk takes every step the reader takes, on the same character pointer type with the same
    character tests (the locale's white space among them), but builds nothing and counts the
    nesting instead of recursing. It refuses the shapes above, nesting deeper than
    QLOutsideXml::maxDepth, elements with more than QLOutsideXml::maxAttributes attributes, and any
    text that costs it more than a small multiple of its length.
*/

/** Why the framework's reader must not be given the text; empty when it may. Prefer the
    foundation's parseJuceXml, which also checks the UTF-8 strictly; this one is for the
    libraries below it. */
juce::String juceXmlWalkRefusal (const juce::String& text);

/** Why the framework's readers must not be given the file: its bytes as they are (the framework's
    file readers, juce::PropertiesFile among them, parse the raw bytes with no check of their
    UTF-8, and read past the end of the text on some malformed forms), then its text through the
    walk. Empty when they may. */
juce::String juceXmlFileWalkRefusal (const juce::File& file);

/** Why juce::PropertiesFile must not be given the file: juceXmlFileWalkRefusal, then the XML
    of each value as the properties file stores it. It writes a value's first child back on one
    line, and the framework's one-line writer still writes a line break (through a null pointer)
    for an element that follows text when that element has child elements, ends with one, or
    carries attributes past the wrap width. Empty when the properties file may read it. */
juce::String jucePropertiesFileRefusal (const juce::File& file);

/** juce::parseXML (text) once the walk passes it; null otherwise, the refusal logged naming the
    current QLXmlSource. For the libraries below the foundation; above it, parseJuceXml. */
std::unique_ptr<juce::XmlElement> parseWalkedJuceXml (const juce::String& text);

/** The text of a file the program keeps (read through qlfiles::readStartText within the bound
    of a settings file; one over it is set aside) through parseWalkedJuceXml, the file named in a
    refusal; null when it cannot be read. */
std::unique_ptr<juce::XmlElement> parseWalkedJuceXml (const juce::File& file);
