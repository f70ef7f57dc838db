#include "foundation/formats/QLJuceXml.h"

#include "foundation/text/QLUTF8Text.h"
#include "platform/xml/QLJuceXmlWalk.h"
#include "platform/xml/QLXmlSource.h"

juce::String juceXmlRefusal (const juce::String& text)
{
    // The reader trusts the text to be UTF-8 and walks past the end of one that is not.
    if (! QLUTF8Text::isValid (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()))
        return "the text is not valid UTF-8";
    return juceXmlWalkRefusal (text);
}

bool juceXmlParsesSafely (const juce::String& text)
{
    return juceXmlRefusal (text).isEmpty();
}

std::unique_ptr<juce::XmlElement> parseJuceXml (const juce::String& text)
{
    if (! QLUTF8Text::isValid (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()))
    {
        QLXmlSource::logRefusal ("the text is not valid UTF-8");
        return {};
    }
    return parseWalkedJuceXml (text);
}

std::unique_ptr<juce::XmlElement> parseJuceXml (const juce::String& text, juce::String& error)
{
    error = juceXmlRefusal (text);
    if (error.isNotEmpty())
    {
        QLXmlSource::logRefusal (error);
        return {};
    }
    juce::XmlDocument document (text);
    auto element = document.getDocumentElement();
    error = document.getLastParseError();
    return element;
}

std::unique_ptr<juce::XmlElement> parseJuceXml (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};
    const QLXmlSource source (file.getFullPathName());
    return parseJuceXml (file.loadFileAsString());
}

juce::ValueTree valueTreeFromJuceXml (const juce::String& text)
{
    if (auto xml = parseJuceXml (text))
        return juce::ValueTree::fromXml (*xml);
    return {};
}
