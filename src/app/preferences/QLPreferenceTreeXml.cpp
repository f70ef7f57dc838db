/*
 * Converts value trees to XML and back, escaping the type names that XML cannot hold. encodeType
 * and decodeType handle one name, code point by code point; createXml and fromXml apply them to a
 * whole tree through renamedCopy, and only when anyType finds a type that calls for it.
 * upgradeStoredFile works on raw text instead, so it has to run before the file is parsed, and it
 * writes the file back only when upgradeStoredText changed something.
 */
#include "app/preferences/QLPreferenceTreeXml.h"
#include "app/preferences/QLPrivateFile.h"
#include "platform/files/RegularFileRead.h"

#include <functional>
#include <string>

namespace
{
bool isNameStart (juce::juce_wchar c)
{
    return juce::XmlElement::isValidXmlName (juce::String::charToString (c));
}

// The leading "a" puts the character in second place, where XML also allows digits, '-' and '.',
// which cannot begin a name.
bool isNameBody (juce::juce_wchar c)
{
    return juce::XmlElement::isValidXmlName ("a" + juce::String::charToString (c));
}

bool isHexDigit (char32_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

/** The length of the escape "_xHHHH_" or "_xHHHHHHHH_" at `at`, 0 when there is none. */
size_t escapeLengthAt (const std::u32string& text, size_t at)
{
    for (const size_t digits : { size_t (4), size_t (8) })
    {
        // Index of the closing underscore: for "_x0041_" at 0 with four digits it is 6, and the
        // length returned is 4 + 3 = 7.
        const auto end = at + 2 + digits;

        // The bounds test stands first because the index tests after it rely on it.
        if (end >= text.size() || text[at] != U'_' || text[at + 1] != U'x' || text[end] != U'_')
            continue;

        bool hex = true;
        for (size_t i = at + 2; i < end && hex; ++i)
            hex = isHexDigit (text[i]);

        if (hex)
            return digits + 3;
    }

    return 0;
}

std::u32string toCodePoints (const juce::String& text)
{
    std::u32string points;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        points.push_back ((char32_t) p.getAndAdvance());
    return points;
}

juce::String fromCodePoints (const std::u32string& points)
{
    return juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::CharPointer_UTF32::CharType*> (points.c_str())));
}

juce::String escapeOf (juce::juce_wchar c)
{
    // The digit '3' is code point 0x33, padded to four places: "_x0033_".
    return "_x" + juce::String::toHexString ((juce::int64) c).toUpperCase().paddedLeft ('0', c > 0xffff ? 8 : 4) + "_";
}

bool anyType (const juce::ValueTree& tree, const std::function<bool (const juce::String&)>& test)
{
    if (test (tree.getType().toString()))
        return true;

    for (const auto& child : tree)
        if (anyType (child, test))
            return true;

    return false;
}

// A tree's type is fixed when the tree is made, so renaming means building a new tree; the source
// tree keeps its types and children.
juce::ValueTree renamedCopy (const juce::ValueTree& tree, juce::String (*rename) (const juce::String&))
{
    juce::ValueTree copy { juce::Identifier (rename (tree.getType().toString())) };
    copy.copyPropertiesFrom (tree, nullptr);

    for (const auto& child : tree)
        copy.appendChild (renamedCopy (child, rename), nullptr);

    return copy;
}

/** The characters JUCE's parser reads as part of a tag's name. */
bool isParsedNameCharacter (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
}
}

juce::String QLPreferenceTreeXml::encodeType (const juce::String& type)
{
    const auto points = toCodePoints (type);
    juce::String name;

    for (size_t i = 0; i < points.size(); ++i)
    {
        const auto c = (juce::juce_wchar) points[i];
        // The first character is held to the stricter rule: in "3a" the '3' is escaped, in "a3" it
        // is not.
        const bool allowed = i == 0 ? isNameStart (c) : isNameBody (c);

        // An underscore that begins something shaped like an escape is escaped too, although XML
        // allows it. Left alone, the type "_x0041_" would be read back as "A".
        if (allowed && escapeLengthAt (points, i) == 0)
            name += juce::String::charToString (c);
        else
            name += escapeOf (c);
    }

    return name;
}

juce::String QLPreferenceTreeXml::decodeType (const juce::String& name)
{
    if (! name.contains ("_x"))
        return name;

    const auto points = toCodePoints (name);
    juce::String type;

    for (size_t i = 0; i < points.size();)
    {
        // The index jumps past the whole escape, so decoded characters are not scanned again:
        // "_x005F_x0041_" gives "_x0041_", not "A".
        if (const auto length = escapeLengthAt (points, i); length > 0)
        {
            juce::String digits;
            for (size_t d = i + 2; d < i + length - 1; ++d)
                digits += juce::String::charToString ((juce::juce_wchar) points[d]);

            type += juce::String::charToString ((juce::juce_wchar) digits.getHexValue64());
            i += length;
        }
        else
        {
            type += juce::String::charToString ((juce::juce_wchar) points[i]);
            ++i;
        }
    }

    return type;
}

std::unique_ptr<juce::XmlElement> QLPreferenceTreeXml::createXml (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return {};

    // The usual tree holds no type to escape: it is written as it is, without a copy.
    if (! anyType (tree, [] (const juce::String& type) { return encodeType (type) != type; }))
        return tree.createXml();

    return renamedCopy (tree, &QLPreferenceTreeXml::encodeType).createXml();
}

juce::ValueTree QLPreferenceTreeXml::fromXml (const juce::XmlElement& xml)
{
    auto tree = juce::ValueTree::fromXml (xml);

    // A cheap test that may also match types without a real escape; decodeType returns those
    // unchanged.
    if (! tree.isValid() || ! anyType (tree, [] (const juce::String& type) { return type.contains ("_x"); }))
        return tree;

    return renamedCopy (tree, &QLPreferenceTreeXml::decodeType);
}

bool QLPreferenceTreeXml::upgradeStoredText (juce::String& text)
{
    if (! text.containsChar ('<'))
        return false;

    const auto points = toCodePoints (text);
    std::u32string upgraded;
    size_t copiedUpTo = 0;

    for (size_t i = 0; i < points.size(); ++i)
    {
        if (points[i] != U'<')
            continue;

        // Closing tags are renamed like opening ones, otherwise the pair would no longer match.
        auto start = i + 1;
        if (start < points.size() && points[start] == U'/')
            ++start;

        auto end = start;
        while (end < points.size() && isParsedNameCharacter ((juce::juce_wchar) points[end]))
            ++end;

        // "<?xml" and "<!--" end here, as neither '?' nor '!' counts as a name character.
        if (end == start)
            continue;

        const auto name = fromCodePoints (points.substr (start, end - start));
        if (juce::XmlElement::isValidXmlName (name))
            continue;

        // Copies the untouched text since the last rename, then the new name. In "<3a/>" the name
        // spans 1 to 3, so "<" and "_x0033_a" are appended, and the "/>" follows after the loop.
        upgraded.append (points, copiedUpTo, start - copiedUpTo);
        upgraded += toCodePoints (encodeType (name));
        copiedUpTo = end;
        // The loop's own increment then continues at the character after the name.
        i = end - 1;
    }

    // A renamed name ends at index 2 or later, so zero means that nothing was renamed.
    if (copiedUpTo == 0)
        return false;

    upgraded.append (points, copiedUpTo, std::u32string::npos);
    text = fromCodePoints (upgraded);
    return true;
}

bool QLPreferenceTreeXml::upgradeStoredFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return true;

    // Anything but a bounded regular file is left for the check that follows, which sets it aside.
    juce::String text;
    if (qlfiles::readRegularText (file, qlfiles::maxSettingsFileBytes, text) != qlfiles::ReadOutcome::read)
        return true;

    if (! upgradeStoredText (text))
        return true;

    return QLPrivateFile::writePrivateFile (file, text).wasOk();
}
