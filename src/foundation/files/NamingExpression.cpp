#include "foundation/files/NamingExpression.h"

#include "app/preferences/QLCounterPreference.h"
#include "foundation/files/FileNameHelpers.h"
#include "foundation/values/QLCFDictionary.h"

#include <cmath>
#include <vector>

namespace
{
struct Token
{
    juce::String text;
    bool literal = false;     // quoted text: never a field name or modifier keyword
    bool separator = false;   // an unquoted "|"
};

std::vector<Token> tokenise (const juce::String& expression)
{
    std::vector<Token> tokens;
    juce::String current;
    bool haveCurrent = false;

    auto flush = [&]
    {
        if (haveCurrent)
            tokens.push_back ({ current, false, false });

        current.clear();
        haveCurrent = false;
    };

    for (auto p = expression.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (! haveCurrent && (c == '\'' || c == '"' || c == '{'))
        {
            const auto close = c == '{' ? (juce::juce_wchar) '}' : c;
            juce::String enclosed;

            while (! p.isEmpty() && *p != close)
                enclosed += juce::String::charToString (p.getAndAdvance());

            if (! p.isEmpty())
                ++p;

            // Braces name a field; quotes make a literal.
            tokens.push_back ({ enclosed, c != '{', false });
            continue;
        }

        if (c == '|')
        {
            flush();
            tokens.push_back ({ "|", false, true });
        }
        else if (c == ':')
        {
            flush();
        }
        else
        {
            current += juce::String::charToString (c);
            haveCurrent = true;
        }
    }

    flush();
    return tokens;
}

bool isBlank (juce::juce_wchar c) noexcept  { return c <= 32; }

juce::String trimBlanks (const juce::String& text)
{
    auto start = 0, end = text.length();

    while (start < end && isBlank (text[start]))
        ++start;

    while (end > start && isBlank (text[end - 1]))
        --end;

    return text.substring (start, end);
}

template <typename Keep>
juce::String filtered (const juce::String& text, Keep&& keep)
{
    juce::String result;
    juce::juce_wchar previous = 0;
    bool first = true;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (keep (c, previous, first))
            result += juce::String::charToString (c);

        previous = c;
        first = false;
    }

    return result;
}

template <typename Map>
juce::String mapped (const juce::String& text, Map&& map)
{
    juce::String result;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        result += juce::String::charToString (map (p.getAndAdvance()));
    return result;
}

juce::String capitaliseWords (const juce::String& text)
{
    juce::String result;
    bool inWord = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const auto isWordCharacter = juce::CharacterFunctions::isLetterOrDigit (c);

        if (isWordCharacter)
            result += juce::String::charToString (inWord ? juce::CharacterFunctions::toLowerCase (c)
                                                         : juce::CharacterFunctions::toUpperCase (c));
        else
            result += juce::String::charToString (c);

        inWord = isWordCharacter;
    }

    return result;
}

juce::String pitchText (const QLCFDictionary* record)
{
    const auto pitch = record != nullptr ? record->getDouble ("Pitch", 1.0) : 1.0;

    if (pitch == 1.0)
        return {};

    return juce::String (pitch >= 1.0 ? "+" : "-") + juce::String (100.0 * std::abs (1.0 - pitch), 3) + "%";
}
} // namespace

NamingExpression::NamingExpression()
{
    illegalCharacters = "\"&*/:<>?\\|%#$!+[]{}";

    // Code 0 cannot occur inside a juce::String, so the control range starts at 1.
    for (juce::juce_wchar c = 1; c < 32; ++c)
        illegalCharacters += juce::String::charToString (c);

    for (juce::juce_wchar c = 128; c < 256; ++c)
        illegalCharacters += juce::String::charToString (c);
}

int NamingExpression::parseNumber (const juce::String& text)
{
    auto p = text.getCharPointer();
    const auto negative = *p == '-';

    if (negative)
        ++p;

    uint32_t value = 0;

    if (! negative && *p == '0' && (p[1] == 'x' || p[1] == 'X'))
    {
        p += 2;

        for (int digit; (digit = juce::CharacterFunctions::getHexDigitValue (*p)) >= 0; ++p)
            value = value * 16 + (uint32_t) digit;
    }
    else
    {
        for (; *p >= '0' && *p <= '9'; ++p)
            value = value * 10 + (uint32_t) (*p - '0');
    }

    // Unsigned negation: the digits wrap in 32 bits, and "-2147483648" must not overflow an int.
    return negative ? (int) (0u - value) : (int) value;
}

juce::String NamingExpression::fieldText (const juce::String& field, const QLCFDictionary* record)
{
    if (field == "Filename")
    {
        juce::String base, suffix, extension;
        splitChannelSuffix (record != nullptr ? record->getString ("Filename", "") : juce::String(), base, suffix, extension);
        return trimBlanks (base);
    }

    if (field == "Date")
        return juce::Time::getCurrentTime().formatted ("%y-%m-%d");

    if (field == "DateTime" || field == "Datetime")
        return juce::Time::getCurrentTime().formatted ("%y-%m-%d %H_%M_%S");

    if (field == "Counter")
    {
        counterUsed = true;
        return formattedCounterPreference();
    }

    if (field == "Info")
        return {};

    if (field == "Pitch")
        return pitchText (record);

    if (record == nullptr)
        return {};

    return record->getString (field, "").removeCharacters ("\r\n").replaceCharacter ((juce::juce_wchar) 0xa0, ' ');
}

void NamingExpression::applyModifier (const juce::String& token, Part& part, PartSettings& settings, int& totalLength) const
{
    auto& text = part.text;
    auto argument = [&token] (int prefixLength) { return token.substring (prefixLength); };

    if (token.startsWith ("nv"))
    {
        text = filtered (text, [] (juce::juce_wchar c, juce::juce_wchar previous, bool first)
        {
            const auto isVowel = juce::String ("aeiouAEIOU").containsChar (c);
            return ! isVowel || first || isBlank (previous);
        });
    }
    else if (token.startsWith ("ns"))
        text = filtered (text, [] (juce::juce_wchar c, juce::juce_wchar, bool) { return ! isBlank (c); });
    else if (token.startsWith ("an"))
        text = filtered (text, [] (juce::juce_wchar c, juce::juce_wchar, bool)
        {
            return c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        });
    else if (token.startsWith ("ac"))
        text = mapped (text, [] (juce::juce_wchar c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; });
    else if (token.startsWith ("nc"))
        text = mapped (text, [] (juce::juce_wchar c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; });
    else if (token.startsWith ("cw") || token.startsWith ("wc"))
        text = capitaliseWords (text);
    else if (token.startsWith ("ss"))
    {
        const auto replacement = argument (2);
        juce::String result;
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            result += isBlank (c) ? replacement : juce::String::charToString (c);
        }
        text = result;
    }
    else if (token.startsWith ("nu") || token.startsWith ("nz"))
    {
    }
    else if (token.startsWith ("ts"))
        part.keepEnd = true;
    else if (token.startsWith ("tt"))
        text = trimBlanks (text);
    else if (token.startsWith ("le"))
        totalLength = parseNumber (argument (2));
    else if (token.startsWith ("il"))
        settings.removeIllegals = true;
    else if (token.startsWith ("ri"))
    {
        const auto n = parseNumber (argument (2));
        text = n >= 0 ? text.getLastCharacters (n) : text.substring (-n);
    }
    else if (token.startsWith ("sr"))
        settings.searchText = argument (2);
    else if (token.startsWith ("rp"))
    {
        if (settings.searchText.isNotEmpty())
            text = text.replace (settings.searchText, argument (2));
    }
    else if (token.startsWith ("p"))
        part.priority = parseNumber (argument (1));
    else if (token.startsWith ("l"))
    {
        const auto n = parseNumber (argument (1));
        text = n >= 0 ? text.substring (0, n) : text.dropLastCharacters (-n);
    }
    else if (token.startsWith ("i"))
        settings.minimumLength = parseNumber (argument (1));
    else if (token.startsWith ("x"))
        settings.maximumLength = parseNumber (argument (1));
    else if (token.isNotEmpty())
        part.priority = parseNumber (token);
}

void NamingExpression::closePart (Part& part, const PartSettings& settings) const
{
    if (settings.removeIllegals)
        part.text = part.text.removeCharacters (illegalCharacters);

    if (part.text.length() > settings.maximumLength)
        part.text = part.text.substring (0, juce::jmax (0, settings.maximumLength));

    // The width comes from the expression, which may be typed or stored by anyone: "i99999999999"
    // must not build a string of gigabytes. No name or path is longer than the cap.
    constexpr int maximumPaddedLength = 4096;
    const auto width = juce::jmin (settings.minimumLength, maximumPaddedLength);
    if (part.text.length() < width)
        part.text = juce::String::repeatedString ("0", width - part.text.length()) + part.text;
}

juce::String NamingExpression::evaluate (const juce::String& expression, const QLCFDictionary* record,
                                         int maximumLength, bool stripIllegals)
{
    if (expression.isEmpty())
        return {};

    std::vector<Part> parts;
    PartSettings settings;
    auto totalLength = maximumLength;
    bool newPartDue = true;

    for (const auto& token : tokenise (expression))
    {
        if (token.separator)
        {
            newPartDue = true;
            continue;
        }

        if (newPartDue)
        {
            if (! parts.empty())
                closePart (parts.back(), settings);

            parts.push_back ({});
            parts.back().text = token.literal ? token.text : fieldText (token.text, record);
            settings = {};
            settings.removeIllegals = stripIllegals;
            newPartDue = false;
        }
        else
        {
            applyModifier (token.text, parts.back(), settings, totalLength);
        }
    }

    if (parts.empty())
        return {};

    closePart (parts.back(), settings);

    if (stripIllegals)
    {
        auto& first = parts.front().text;
        if (first.startsWithChar ('.'))
            first = first.substring (1);

        auto& last = parts.back().text;
        if (last.length() >= 3 && last.endsWithChar ('.'))
            last = last.dropLastCharacters (1) + "_";
    }

    // Room goes to the smallest priority number first; the earliest part wins a tie.
    auto room = juce::jmax (0, totalLength);

    for (size_t remaining = parts.size(); remaining > 0; --remaining)
    {
        Part* next = nullptr;

        for (auto& part : parts)
            if (! part.done && (next == nullptr || part.priority < next->priority))
                next = &part;

        if (next->text.length() > room)
        {
            next->text = next->keepEnd ? next->text.getLastCharacters (room) : next->text.substring (0, room);
            next->text = trimBlanks (next->text);
        }

        room -= next->text.length();
        next->done = true;
    }

    juce::String result;
    for (const auto& part : parts)
        result += part.text;

    return result;
}
