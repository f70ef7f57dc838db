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

/** Where a comment ("<!--...-->") or instruction ("<?...?>") starting at p ends; p itself when
    neither starts there, null when the text ends inside one. `instruction` says which it was. */
const char* xmlSkipCommentOrInstruction (const char* p, const char* end, bool& instruction) noexcept
{
    instruction = xmlStartsWith (p, end, "<?");
    if (instruction)
        return xmlSkipPast (p + 2, end, "?>");
    if (xmlStartsWith (p, end, "<!--"))
        return xmlSkipPast (p + 4, end, "-->");
    return p;
}
}

bool juceXmlParsesSafely (const juce::String& text)
{
    const char* p = text.toRawUTF8();
    const char* const end = p + text.getNumBytesAsUTF8();

    // The document's own declaration and any instructions before the root are read by the
    // prolog's code, which always moves on; only those inside elements can stall the reader.
    // A comment, instruction or CDATA section that never ends makes the reader run out of data
    // and stop, so such text is safe.
    bool insideElement = false;

    while (p < end)
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (xmlStartsWith (p, end, "<![CDATA["))
        {
            p = xmlSkipPast (p + 9, end, "]]>");
            if (p == nullptr)
                return true;
            continue;
        }

        bool instruction = false;
        const char* next = xmlSkipCommentOrInstruction (p, end, instruction);
        if (next == nullptr)
            return true;
        if (next == p)
        {
            if (p + 1 < end && p[1] != '!' && p[1] != '/')
                insideElement = true;
            ++p;
            continue;
        }

        p = next;
        if (! instruction || ! insideElement)
            continue;

        // What the reader skips after an instruction; text next is the stalling shape.
        for (;;)
        {
            while (p < end && xmlIsSpace (*p))
                ++p;
            if (p >= end)
                return true;
            bool skippedInstruction = false;
            next = xmlSkipCommentOrInstruction (p, end, skippedInstruction);
            if (next == nullptr)
                return true;
            if (next == p)
                break;
            p = next;
        }

        if (*p != '<')
            return false;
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
