#include "platform/xml/QLJuceXmlWalk.h"
#include "platform/files/RegularFileRead.h"

#include "platform/xml/QLOutsideXml.h"
#include "platform/xml/QLXmlSource.h"
#include "platform/text/QLUTF8Text.h"

#include <cstring>

namespace
{
using JuceXmlChars = juce::String::CharPointerType;

/** JUCE's reader's test for the characters of a name (its own table, then letters and digits). */
bool juceXmlNameChar (juce::juce_wchar c) noexcept
{
    static const juce::uint32 legal[] = { 0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0 };
    if (c >= 0 && (int) c < (int) juce::numElementsInArray (legal) * 32)
        return (legal[c >> 5] & (juce::uint32) (1 << (c & 31))) != 0;
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
}

JuceXmlChars juceXmlEndOfName (JuceXmlChars p) noexcept
{
    while (juceXmlNameChar (*p))
        ++p;
    return p;
}

/*
    A walk of the text that takes every step JUCE's XmlDocument takes, on the same character
    pointer type with the same character tests (the locale's white space among them), but
    builds nothing and keeps the element nesting as a count instead of recursing. Where the
    reader would stall, run past the text or do unbounded work, the walk stops with the reason.
*/
class JuceXmlWalk
{
public:
    explicit JuceXmlWalk (const juce::String& text)
        : input (text.getCharPointer()),
          end (text.getCharPointer().getAddress() + text.getNumBytesAsUTF8()),
          budget (64 * (juce::int64) text.getNumBytesAsUTF8() + 1000000)
    {
    }

    juce::String run()
    {
        if (input.isEmpty())
            return {};

        // The header: the white space skip already passes "<?xml ...?>" as an instruction.
        skipWhiteSpace();
        if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<?xml"), 5) == 0)
        {
            const int close = indexOf ("?>");
            if (close < 0)
                return "a declaration that never ends";
            input += close + 2;
            skipWhiteSpace();
        }

        if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
        {
            input += 9;
            const auto dtdStart = input;
            for (int n = 1; n > 0;)
            {
                const auto c = readNextChar();
                if (outOfData)
                    return {};   // "malformed DTD": nothing is read
                if (c == '<')
                    ++n;
                else if (c == '>')
                    --n;
                if (! spend (1))
                    return refusal;
            }
            if (juce::String (dtdStart, input).containsIgnoreCase ("<!entity"))
                return "the document declares entities";
        }

        walkElements();
        return refusal;
    }

private:
    JuceXmlChars input;
    const char* const end;
    juce::int64 budget;
    bool outOfData = false;
    juce::String refusal;

    bool refuse (const juce::String& why)
    {
        if (refusal.isEmpty())
            refusal = why;
        return false;
    }

    bool spend (juce::int64 steps)
    {
        budget -= steps;
        return budget >= 0 || refuse ("the text would take the reader too long");
    }

    /** The reader's character index of the token, and the walk charged for the search. */
    int indexOf (const char* token)
    {
        const int found = input.indexOf (juce::CharPointer_ASCII (token));
        spend (found >= 0 ? found + 1 : (juce::int64) (end - input.getAddress()) + 1);
        return found;
    }

    int indexOf (juce::juce_wchar c)
    {
        const int found = input.indexOf (c);
        spend (found >= 0 ? found + 1 : (juce::int64) (end - input.getAddress()) + 1);
        return found;
    }

    juce::juce_wchar readNextChar() noexcept
    {
        const auto c = input.getAndAdvance();
        if (c == 0)
        {
            outOfData = true;
            --input;
        }
        return c;
    }

    bool isComment() const noexcept  { return input[1] == '!' && input[2] == '-' && input[3] == '-'; }

    void skipWhiteSpace()
    {
        for (;;)
        {
            const auto start = input.getAddress();
            input.incrementToEndOfWhitespace();
            spend ((juce::int64) (input.getAddress() - start) + 1);

            if (input.isEmpty())
            {
                outOfData = true;
                return;
            }

            if (*input == '<')
            {
                if (isComment())
                {
                    input += 4;
                    const int close = indexOf ("-->");
                    if (close < 0)
                    {
                        outOfData = true;
                        return;
                    }
                    input += close + 3;
                    continue;
                }

                if (input[1] == '?')
                {
                    input += 2;
                    const int close = indexOf ("?>");
                    if (close < 0)
                    {
                        outOfData = true;
                        return;
                    }
                    input += close + 2;
                    continue;
                }
            }
            return;
        }
    }

    /** The reader's readEntity after the '&'; false once the text is refused. */
    bool readEntity (bool inText)
    {
        ++input;
        for (const auto* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            const int length = (int) std::strlen (named);
            if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (named), length) == 0)
            {
                input += length;
                return true;
            }
        }

        if (*input == '#')
        {
            juce::int64 code = 0;
            ++input;

            if (*input == 'x' || *input == 'X')
            {
                ++input;
                int digits = 0;
                while (input[0] != ';')
                {
                    const auto value = juce::CharacterFunctions::getHexDigitValue (input[0]);
                    if (value < 0 || ++digits > 8)
                    {
                        // The reader steps over the character it stopped at: here, the end.
                        if (input[0] == 0)
                            return refuse ("a character reference runs to the end of the text");
                        break;
                    }
                    code = (code << 4) | value;
                    ++input;
                }
                ++input;
            }
            else if (input[0] >= '0' && input[0] <= '9')
            {
                int digits = 0;
                bool decimal = true;
                for (;;)
                {
                    const auto c = input[0];
                    if (c == 0)
                        return true;   // "unexpected end of input": nothing is added
                    if (c == ';')
                        break;
                    if (++digits > 12)
                        break;
                    decimal = decimal && c >= '0' && c <= '9';
                    code = code * 10 + ((int) c - '0');
                    ++input;
                }
                ++input;
                if (! decimal)
                    return refuse ("a character reference holds more than digits");
            }
            else
            {
                return true;   // an illegal escape: the '&' is kept as text
            }

            if (code < 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
                return refuse ("a character reference names no character");
            return spend (1);
        }

        const int close = indexOf ((juce::juce_wchar) ';');
        if (close < 0)
        {
            outOfData = true;
            return true;
        }

        // An unknown entity's name is what the reader adds in its place; in text, a name that
        // starts with markup is read as elements from a text of its own.
        if (inText && *input == '<' && close > 1)
            return refuse ("an entity reference holds markup");
        input += close + 1;
        return true;
    }

    void readQuotedString()
    {
        const auto quote = readNextChar();
        while (! outOfData && refusal.isEmpty())
        {
            const auto c = readNextChar();
            if (c == quote)
                return;
            --input;

            if (c == '&')
            {
                if (! readEntity (false))
                    return;
                continue;
            }

            const auto start = input.getAddress();
            for (;;)
            {
                const auto character = *input;
                if (character == quote)
                {
                    ++input;
                    spend ((juce::int64) (input.getAddress() - start));
                    return;
                }
                if (character == '&')
                    break;
                if (character == 0)
                {
                    outOfData = true;
                    break;
                }
                ++input;
            }
            spend ((juce::int64) (input.getAddress() - start) + 1);
        }
    }

    enum class Element { none, closed, open };

    /** The reader's readNextElement up to the element's content. */
    Element startElement()
    {
        skipWhiteSpace();
        if (outOfData || *input != '<')
            return Element::none;

        ++input;
        auto endOfName = juceXmlEndOfName (input);
        if (endOfName == input)
        {
            skipWhiteSpace();
            endOfName = juceXmlEndOfName (input);
            if (endOfName == input)
                return Element::none;   // "tag name missing"
        }
        spend ((juce::int64) (endOfName.getAddress() - input.getAddress()));
        input = endOfName;

        int attributes = 0;
        for (;;)
        {
            if (! refusal.isEmpty())
                return Element::none;

            skipWhiteSpace();
            const auto c = *input;

            if (c == '/' && input[1] == '>')
            {
                input += 2;
                return Element::closed;
            }

            if (c == '>')
            {
                ++input;
                return Element::open;
            }

            if (! juceXmlNameChar (c))
                return Element::closed;   // an illegal character, or the end

            const auto nameEnd = juceXmlEndOfName (input);
            spend ((juce::int64) (nameEnd.getAddress() - input.getAddress()));
            input = nameEnd;
            skipWhiteSpace();

            if (readNextChar() != '=')
                return Element::closed;   // "expected '='"

            skipWhiteSpace();
            const auto next = *input;
            if (next != '"' && next != '\'')
                return Element::closed;

            if (++attributes > QLOutsideXml::maxAttributes)
            {
                refuse ("an element has more than " + juce::String (QLOutsideXml::maxAttributes) + " attributes");
                return Element::none;
            }
            readQuotedString();
        }
    }

    /** The root element and, in place of the reader's recursion, its content as a count of open
        elements. An element's content ends when its loop breaks or returns. */
    void walkElements()
    {
        if (startElement() != Element::open)
            return;

        int depth = 1;
        while (depth > 0 && refusal.isEmpty())
        {
            if (! spend (1))
                return;

            const auto before = input;
            skipWhiteSpace();

            if (outOfData)
            {
                --depth;   // "unmatched tags"
                continue;
            }

            if (*input == '<')
            {
                const auto c1 = input[1];
                if (c1 == '/')
                {
                    const int close = indexOf ((juce::juce_wchar) '>');
                    if (close >= 0)
                        input += close + 1;
                    --depth;
                    continue;
                }

                if (c1 == '!' && juce::CharacterFunctions::compareUpTo (input + 2, juce::CharPointer_ASCII ("[CDATA["), 7) == 0)
                {
                    input += 9;
                    const auto start = input.getAddress();
                    for (;;)
                    {
                        const auto c0 = *input;
                        if (c0 == 0)
                        {
                            outOfData = true;
                            break;
                        }
                        if (c0 == ']' && input[1] == ']' && input[2] == '>')
                        {
                            input += 3;
                            break;
                        }
                        ++input;
                    }
                    spend ((juce::int64) (input.getAddress() - start));
                    continue;
                }

                switch (startElement())
                {
                    case Element::none:
                        --depth;
                        break;
                    case Element::closed:
                        break;
                    case Element::open:
                        if (++depth > QLOutsideXml::maxDepth)
                            refuse ("elements are nested deeper than " + juce::String (QLOutsideXml::maxDepth) + " levels");
                        break;
                }
                continue;
            }

            // A character block, read again from before the white space.
            input = before;
            if (! readText())
                --depth;
            else if (input == before && refusal.isEmpty())
                refuse ("an instruction inside an element is followed by text, which the reader never gets past");
        }
    }

    /** The reader's character block; false where the reader returns from the element. */
    bool readText()
    {
        const auto start = input.getAddress();
        const auto charge = [&] { spend ((juce::int64) (input.getAddress() - start) + 1); };

        for (;;)
        {
            if (! refusal.isEmpty())
                return false;

            const auto c = *input;
            if (c == '<')
            {
                if (isComment())
                {
                    input += 4;
                    const int close = indexOf ("-->");
                    if (close < 0)
                    {
                        outOfData = true;
                        charge();
                        return false;
                    }
                    input += close + 3;
                    continue;
                }
                charge();
                return true;
            }

            if (c == 0)
            {
                outOfData = true;
                charge();
                return false;
            }

            if (c == '&')
            {
                if (! readEntity (true))
                    return false;
                continue;
            }

            for (;; ++input)
            {
                auto next = *input;
                if (next == '\r')
                {
                    next = '\n';
                    if (input[1] == '\n')
                        continue;
                }
                if (next == '<' || next == '&')
                    break;
                if (next == 0)
                {
                    outOfData = true;
                    charge();
                    return false;
                }
            }
        }
    }
};
}

juce::String juceXmlWalkRefusal (const juce::String& text)
{
    // The walk, like the reader, steps through the text as UTF-8; strictly checked: the
    // framework's own check passes forms its reader then reads past the end of the text on.
    if (! QLUTF8Text::isValid (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()))
        return "the text is not valid UTF-8";
    return JuceXmlWalk (text).run();
}

juce::String juceXmlFileWalkRefusal (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (const auto outcome = qlfiles::readRegularFile (file, qlfiles::maxSettingsFileBytes, bytes);
        outcome != qlfiles::ReadOutcome::read)
        return outcome == qlfiles::ReadOutcome::failed || outcome == qlfiles::ReadOutcome::missing
                   ? juce::String ("the file cannot be read")
                   : "the file " + qlfiles::describe (outcome, qlfiles::maxSettingsFileBytes);
    if (! QLUTF8Text::isValid (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()))
        return "the text is not valid UTF-8";
    return juceXmlWalkRefusal (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()));
}

namespace
{
/** Whether the framework's one-line writer would write a line break for the element, which it
    does through a null pointer: it takes an element that follows text as indented, and an
    indented element writes a break before each child element that follows no text, after its
    last child when that is no text, and before an attribute once the earlier ones fill more
    than the wrap width. */
bool singleLineWriteBreaks (const juce::XmlElement& element, bool indented, int wrapWidth)
{
    if (element.isTextElement())
        return false;

    if (indented)
    {
        int lineLength = 0;
        for (int i = 0; i < element.getNumAttributes(); ++i)
        {
            if (lineLength > wrapWidth)
                return true;
            // The attribute as the writer writes it, escaped: " name=\"value\"".
            juce::XmlElement alone ("a");
            alone.setAttribute (element.getAttributeName (i), element.getAttributeValue (i));
            lineLength += alone.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).getNumBytesAsUTF8() - 4;
        }
    }

    auto* child = element.getFirstChildElement();
    if (child == nullptr)
        return false;

    bool lastWasText = false;
    for (; child != nullptr; child = child->getNextElement())
    {
        if (child->isTextElement())
        {
            lastWasText = true;
            continue;
        }
        if ((indented && ! lastWasText) || singleLineWriteBreaks (*child, indented || lastWasText, wrapWidth))
            return true;
        lastWasText = false;
    }
    return indented && ! lastWasText;
}
}

juce::String jucePropertiesFileRefusal (const juce::File& file)
{
    if (auto why = juceXmlFileWalkRefusal (file); why.isNotEmpty())
        return why;

    const auto xml = juce::parseXML (file);
    if (xml == nullptr || ! xml->hasTagName ("PROPERTIES"))
        return {};

    const auto wrapWidth = juce::XmlElement::TextFormat().lineWrapLength;
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        if (auto* first = value->getFirstChildElement(); first != nullptr && singleLineWriteBreaks (*first, false, wrapWidth))
            return "the value \"" + value->getStringAttribute ("name") + "\" mixes text and elements in a form that cannot be read back";
    return {};
}

std::unique_ptr<juce::XmlElement> parseWalkedJuceXml (const juce::String& text)
{
    if (const auto why = juceXmlWalkRefusal (text); why.isNotEmpty())
    {
        QLXmlSource::logRefusal (why);
        return {};
    }
    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> parseWalkedJuceXml (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};
    const QLXmlSource source (file.getFullPathName());
    juce::String text;
    if (qlfiles::readStartText (file, qlfiles::maxSettingsFileBytes, text, qlfiles::WhenTooLarge::setAside)
            != qlfiles::ReadOutcome::read)
        return {};
    return parseWalkedJuceXml (text);
}
