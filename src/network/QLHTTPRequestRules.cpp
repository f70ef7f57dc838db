/*
 * Decides from raw bytes where an HTTP request ends, and whether a Host or Origin value names this
 * server. frameRequest finds the end of the header, then takes the body's length from the header
 * fields, and reports the request as incomplete, complete or refused with a status. The host
 * checks build on each other: isOwnOrigin strips the scheme and calls isOwnHost, which has
 * splitHost separate name and port before comparing. Nothing is kept between calls; a caller that
 * gets more bytes passes `resumeAt` back to continue the search.
 */
#include "network/QLHTTPRequestRules.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace
{
std::string httpRulesLower (std::string text)
{
    // Goes through unsigned char because tolower is undefined for negative values, which bytes
    // above 127 would be as plain char.
    std::transform (text.begin(), text.end(), text.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
    return text;
}

// `name` must be given in lower case, as only the text's side is converted.
bool httpRulesSameName (const char* begin, const char* end, const char* name)
{
    const auto length = std::strlen (name);
    if ((std::size_t) (end - begin) != length)
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if (std::tolower ((unsigned char) begin[i]) != name[i])
            return false;
    return true;
}

bool httpRulesIsBlank (char c)  { return c == ' ' || c == '\t'; }
}

namespace QLHTTPRequestRules
{
Frame frameRequest (const char* bytes, std::size_t size, std::size_t headerLimit, std::size_t bodyLimit,
                    std::size_t resumeAt)
{
    Frame frame;

    // Lines end at LF; the header ends at the first line after the request line that is CR LF.
    // A place to resume from is the start of a line after the request line.
    if (resumeAt > size)
        resumeAt = 0;
    std::size_t lineStart = resumeAt;
    bool firstLine = resumeAt == 0;
    std::size_t headerEnd = 0;

    for (std::size_t i = resumeAt; i < size && i < headerLimit; ++i)
    {
        if (bytes[i] != '\n')
            continue;

        // In "GET / HTTP/1.1\r\nA: b\r\n\r\n" lines start at 0, 16 and 22. The LF at 23 follows a
        // CR at 22, so the header ends at 24. An empty line in first place does not count as the
        // end.
        if (! firstLine && i == lineStart + 1 && bytes[lineStart] == '\r')
        {
            headerEnd = i + 1;
            break;
        }

        firstLine = false;
        lineStart = i + 1;
    }

    if (headerEnd == 0)
    {
        // The unfinished line is scanned again from its start, since its CR may have arrived
        // without its LF.
        frame.resumeAt = firstLine ? 0 : lineStart;
        if (size >= headerLimit)
        {
            // Only the limit's bytes go on: cut there the header never ends, and the library
            // refuses it rather than reading the fields beyond the limit.
            frame.state = Frame::State::complete;
            frame.requestEnd = headerLimit;
        }
        return frame;
    }

    frame.headerEnd = headerEnd;

    // The header fields that decide the body's length, read as the library reads them (the
    // name up to the colon, the value without blanks around it). A field whose name only
    // matches once blanks are dropped would be read two ways: refused.
    int lengths = 0;
    bool chunked = false, ambiguous = false, badLength = false;
    std::uint64_t length = 0;

    // Skips the request line, which may contain colons of its own.
    const char* p = bytes + (std::find (bytes, bytes + headerEnd, '\n') - bytes) + 1;
    const char* const end = bytes + headerEnd;

    while (p < end)
    {
        const char* lineEnd = std::find (p, end, '\n');
        const char* valueEnd = lineEnd;
        if (valueEnd > p && valueEnd[-1] == '\r')
            --valueEnd;

        const char* colon = std::find (p, valueEnd, ':');
        // A line without a colon is passed over here and has no effect on the framing.
        if (colon != valueEnd)
        {
            const char* nameBegin = p;
            const char* nameEnd = colon;
            const char* trimmedBegin = nameBegin;
            const char* trimmedEnd = nameEnd;
            while (trimmedBegin < trimmedEnd && httpRulesIsBlank (*trimmedBegin)) ++trimmedBegin;
            while (trimmedEnd > trimmedBegin && httpRulesIsBlank (trimmedEnd[-1])) --trimmedEnd;

            const bool isLength = httpRulesSameName (trimmedBegin, trimmedEnd, "content-length");
            const bool isCoding = httpRulesSameName (trimmedBegin, trimmedEnd, "transfer-encoding");

            if ((isLength || isCoding) && (trimmedBegin != nameBegin || trimmedEnd != nameEnd))
                ambiguous = true;

            const char* value = colon + 1;
            const char* valueStop = valueEnd;
            while (value < valueStop && httpRulesIsBlank (*value)) ++value;
            while (valueStop > value && httpRulesIsBlank (valueStop[-1])) --valueStop;

            if (isCoding)
                chunked = true;

            if (isLength)
            {
                std::uint64_t parsed = 0;
                // At most 18 digits, so the sum cannot overflow 64 bits. An empty value is refused
                // as well, and so is a sign, by the digit check.
                bool digits = value < valueStop && valueStop - value <= 18;
                for (const char* d = value; digits && d < valueStop; ++d)
                {
                    if (*d < '0' || *d > '9')
                        digits = false;
                    else
                        parsed = parsed * 10 + (std::uint64_t) (*d - '0');
                }

                // The same length given twice is accepted; "5" followed by "6" is refused, because
                // two readers could choose differently.
                if (! digits || (lengths > 0 && parsed != length))
                    badLength = true;
                length = parsed;
                ++lengths;
            }
        }

        p = lineEnd + 1;
    }

    frame.state = Frame::State::refused;

    // The order decides when several apply: a chunked request that also has a valid length gets
    // 411, one with a malformed length 400.
    if (ambiguous || badLength)
        frame.status = 400;
    else if (chunked)
        frame.status = 411;
    else if (length > bodyLimit)
        frame.status = 413;
    else
        frame.state = Frame::State::complete;

    // A header of 24 bytes with a length of 10 ends at 34. A refused request ends with its header,
    // so its body is not waited for.
    frame.requestEnd = headerEnd + (frame.state == Frame::State::complete ? (std::size_t) length : 0);

    // `headerEnd` and `requestEnd` are already set here, so the caller only has to compare sizes
    // from now on.
    if (frame.state == Frame::State::complete && size < frame.requestEnd)
        frame.state = Frame::State::incomplete;

    return frame;
}

// "[::1]:8080" gives "[::1]" and 8080, "Localhost" gives "localhost" and 80. The name keeps its
// brackets. On false `name` is untouched, but `port` may have changed.
bool splitHost (const std::string& value, std::string& name, int& port)
{
    std::size_t nameEnd = 0;

    if (! value.empty() && value.front() == '[')
    {
        nameEnd = value.find (']');
        // The second test refuses "[]", where the closing bracket is at 1.
        if (nameEnd == std::string::npos || nameEnd < 2)
            return false;
        for (std::size_t i = 1; i < nameEnd; ++i)
            if (! std::isxdigit ((unsigned char) value[i]) && value[i] != ':' && value[i] != '.')
                return false;
        ++nameEnd;
    }
    else
    {
        while (nameEnd < value.size() && value[nameEnd] != ':')
        {
            const auto c = (unsigned char) value[nameEnd];
            if (! std::isalnum (c) && c != '.' && c != '-' && c != '_')
                return false;
            ++nameEnd;
        }
        if (nameEnd == 0)
            return false;
    }

    port = 80;

    if (nameEnd < value.size())
    {
        // After the name only a colon with one to five characters may follow, so "localhost:"
        // fails. Five digits give at most 99999, which fits an int before the range check.
        if (value[nameEnd] != ':' || nameEnd + 1 == value.size() || value.size() - nameEnd - 1 > 5)
            return false;

        port = 0;
        for (std::size_t i = nameEnd + 1; i < value.size(); ++i)
        {
            if (value[i] < '0' || value[i] > '9')
                return false;
            port = port * 10 + (value[i] - '0');
        }
        if (port == 0 || port > 65535)
            return false;
    }

    name = httpRulesLower (value.substr (0, nameEnd));
    return true;
}

// The port must match too: for a server on 8080 a plain "localhost" means port 80 and is refused.
bool isOwnHost (const std::string& value, int port, const std::string& localAddress,
                const std::vector<std::string>& ownNames)
{
    std::string name;
    int given = 0;

    if (! splitHost (value, name, given) || given != port)
        return false;

    if (name == "localhost" || name == "127.0.0.1" || name == "[::1]")
        return true;

    // Addresses are compared as text, so another spelling of the same IPv6 address does not match.
    if (! localAddress.empty() && name == httpRulesLower (localAddress))
        return true;

    return std::any_of (ownNames.begin(), ownNames.end(),
                        [&name] (const std::string& own) { return ! own.empty() && httpRulesLower (own) == name; });
}

bool isOwnOrigin (const std::string& value, int port, const std::string& localAddress,
                  const std::vector<std::string>& ownNames)
{
    static const std::string scheme ("http://");

    if (value.size() <= scheme.size() || httpRulesLower (value.substr (0, scheme.size())) != scheme)
        return false;

    return isOwnHost (value.substr (scheme.size()), port, localAddress, ownNames);
}
}
