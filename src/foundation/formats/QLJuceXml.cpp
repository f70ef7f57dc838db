#include "foundation/formats/QLJuceXml.h"

#include <cstring>

namespace
{
bool xmlStartsWith (const char* p, const char* end, const char* token) noexcept
{
    const auto length = std::strlen (token);
    return (size_t) (end - p) >= length && std::memcmp (p, token, length) == 0;
}

bool xmlIsSpace (char c) noexcept
{
    // What the reader skips between items: JUCE's white space test on the characters it reads.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

/** Past the next `token` after p, or null when the text ends first. */
const char* xmlSkipPast (const char* p, const char* end, const char* token) noexcept
{
    const auto length = std::strlen (token);
    for (; (size_t) (end - p) >= length; ++p)
        if (std::memcmp (p, token, length) == 0)
            return p + length;
    return nullptr;
}
}

bool juceXmlParsesSafely (const juce::String& text)
{
    const char* p = text.toRawUTF8();
    const char* const end = p + text.getNumBytesAsUTF8();

    // The document's own declaration and any instructions before the root are read by the
    // prolog's code, which always moves on; only those inside elements can stall the reader.
    bool insideElement = false;

    while (p < end)
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (xmlStartsWith (p, end, "<!--"))
        {
            p = xmlSkipPast (p + 4, end, "-->");
            if (p == nullptr)
                return true;   // unterminated: the reader runs out of data and stops
            continue;
        }

        if (xmlStartsWith (p, end, "<![CDATA["))
        {
            p = xmlSkipPast (p + 9, end, "]]>");
            if (p == nullptr)
                return true;
            continue;
        }

        if (xmlStartsWith (p, end, "<?"))
        {
            p = xmlSkipPast (p + 2, end, "?>");
            if (p == nullptr)
                return true;
            if (! insideElement)
                continue;

            // What the reader skips after an instruction; text next is the stalling shape.
            for (;;)
            {
                while (p < end && xmlIsSpace (*p))
                    ++p;
                if (p >= end)
                    return true;
                if (xmlStartsWith (p, end, "<!--"))
                {
                    p = xmlSkipPast (p + 4, end, "-->");
                    if (p == nullptr)
                        return true;
                    continue;
                }
                if (xmlStartsWith (p, end, "<?"))
                {
                    p = xmlSkipPast (p + 2, end, "?>");
                    if (p == nullptr)
                        return true;
                    continue;
                }
                break;
            }

            if (*p != '<')
                return false;
            continue;
        }

        if (p + 1 < end && p[1] != '!' && p[1] != '/')
            insideElement = true;
        ++p;
    }

    return true;
}

std::unique_ptr<juce::XmlElement> parseJuceXml (const juce::String& text)
{
    if (! juceXmlParsesSafely (text))
        return {};
    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> parseJuceXml (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};
    return parseJuceXml (file.loadFileAsString());
}

juce::ValueTree valueTreeFromJuceXml (const juce::String& text)
{
    if (auto xml = parseJuceXml (text))
        return juce::ValueTree::fromXml (*xml);
    return {};
}
