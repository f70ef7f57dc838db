#include "foundation/formats/QLJuceXml.h"

#include "foundation/text/QLUTF8Text.h"
#include "platform/files/RegularFileRead.h"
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
    // Only a regular file, and only up to a settings file's bound: a FIFO or a link to
    // /dev/zero under the name would hold up or fill the reader.
    juce::MemoryBlock bytes;
    const auto outcome = qlfiles::readRegularFile (file, qlfiles::maxSettingsFileBytes, bytes);
    if (outcome != qlfiles::ReadOutcome::read)
    {
        if (outcome != qlfiles::ReadOutcome::missing)
            qlfiles::logRefusal (file.getFullPathName(), qlfiles::describe (outcome, qlfiles::maxSettingsFileBytes));
        return {};
    }
    const QLXmlSource source (file.getFullPathName());
    if (! QLUTF8Text::isValid (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()))
    {
        QLXmlSource::logRefusal ("the text is not valid UTF-8");
        return {};
    }
    return parseWalkedJuceXml (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()));
}

juce::ValueTree valueTreeFromJuceXml (const juce::String& text)
{
    if (auto xml = parseJuceXml (text))
        return juce::ValueTree::fromXml (*xml);
    return {};
}
