// Property lists in the standard XML form: <plist version="1.0"> holding dict, array, string,
// data, date, integer, real, true and false.

#include "platform/cflite/CFLiteObjects.h"
#include "platform/xml/QLOutsideXml.h"

#include "QLJuce.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <algorithm>

using namespace cflite;

namespace
{
// Deepest nesting accepted, counted from 0 at the top value, so 513 levels pass and the next is
// refused. isValid applies it to object trees and Reader::read to parsed ones, which bounds the
// recursion in both.
constexpr int maximumDepth = 512;

// Walks the tree depth first and stops at the first value a property list cannot hold. The write
// function makes no checks of its own, so this has to pass before it is called.
bool isValid (CFTypeRef value, int depth)
{
    // The depth test also ends the walk for a container that holds itself, which would otherwise
    // recurse until the stack ran out.
    if (value == nullptr || depth > maximumDepth)
        return false;

    switch (CFGetTypeID (value))
    {
        case kindString:
        case kindData:
        case kindNumber:
        case kindBoolean:
        case kindDate:
            return true;
        case kindArray:
            for (auto item : static_cast<CFArrayRef> (value)->items)
                if (! isValid (item, depth + 1))
                    return false;
            return true;
        case kindDictionary:
            // Keys must be strings because the writer casts them to CFStringRef without looking.
            // Keys have no children, so only the values are walked.
            for (auto& e : static_cast<CFDictionaryRef> (value)->entries)
                if (! isKind (e.first, kindString) || ! isValid (e.second, depth + 1))
                    return false;
            return true;
        default:
            return false;
    }
}

//==============================================================================
// Writing

void appendEscaped (std::string& out, const std::u16string& text)
{
    // Callers pass one UTF-16 unit at a time, with surrogate pairs already taken out by
    // appendEscapedString. The text "a<b" comes out as "a&lt;b".
    for (char32_t c : text)
    {
        // XML 1.0 cannot carry these at all, not even as character references; writing them
        // would make the whole document unreadable, so they are left out.
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF)
            continue;
        switch (c)
        {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default:
            {
                std::u16string one (1, (char16_t) c);
                out += utf8FromUtf16 (one);
                break;
            }
        }
    }
}

// Converts a whole string for use inside an element: surrogate pairs go straight to UTF-8, and
// every other unit goes through appendEscaped. A pair stands for a character above U+FFFF, so it
// can be neither markup nor one of the units that are dropped.
void appendEscapedString (std::string& out, const std::u16string& text)
{
    // Surrogate pairs must be converted together, so escape code point by code point over UTF-8.
    std::u16string run;
    for (size_t i = 0; i < text.size(); ++i)
    {
        char16_t c = text[i];
        // The bounds test comes before text[i + 1] is read, so a high surrogate at the very end of
        // the string is not taken for a pair. U+1F600, for example, is stored as D83D DE00 and
        // matches here.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        {
            run.assign (text, i, 2);
            out += utf8FromUtf16 (run);
            // Steps over the low surrogate; together with the loop's own increment, both units of
            // the pair are used up.
            ++i;
            continue;
        }
        appendEscaped (out, std::u16string (1, c));
    }
}

// Gives the text for a <real> element. The spellings for NaN and the infinities are ones that
// Reader::read accepts, as std::from_chars is not used for them there.
std::string realText (double d)
{
    if (std::isnan (d))
        return "nan";
    if (std::isinf (d))
        return d > 0 ? "+infinity" : "-infinity";
    char buffer[64];
    // The shortest text that reads back as the same double.
    for (int precision = 15; precision <= 17; ++precision)
    {
        // 17 significant digits are enough to restore any finite double, so the last pass is sure
        // to match. 0.1 already survives at 15 digits and gives "0.1", while 0.1 + 0.2 reads back
        // as a different value at 15 and 16 and ends as "0.30000000000000004".
        std::snprintf (buffer, sizeof (buffer), "%.*g", precision, d);
        if (std::strtod (buffer, nullptr) == d)
            break;
    }
    return buffer;
}

std::string dateText (CFAbsoluteTime at)
{
    // The null time zone means GMT, which is what the closing Z in the text declares.
    const CFGregorianDate g = CFAbsoluteTimeGetGregorianDate (at, nullptr);
    char buffer[64];
    // Seconds are rounded down, so a fraction is lost in the file: 59.9 is written as 59. Rounding
    // to nearest would give 60 and a time outside the minute.
    std::snprintf (buffer, sizeof (buffer), "%04d-%02d-%02dT%02d:%02d:%02dZ", (int) g.year, (int) g.month, (int) g.day,
                   (int) g.hour, (int) g.minute, (int) std::floor (g.second));
    return buffer;
}

// Appends one value and, by recursion, all it holds. The depth serves only as the number of
// leading tabs here; the limit on nesting was enforced by isValid beforehand, as were non-null
// values and string keys.
void write (CFTypeRef value, std::string& out, int depth)
{
    const std::string tabs ((size_t) depth, '\t');
    switch (CFGetTypeID (value))
    {
        case kindString:
            out += tabs + "<string>";
            appendEscapedString (out, textOf (static_cast<CFStringRef> (value)));
            out += "</string>\n";
            break;

        case kindData:
        {
            auto* d = static_cast<CFDataRef> (value);
            const std::string base64 = juce::Base64::toBase64 (d->bytes(), (size_t) d->size()).toStdString();
            out += tabs + "<data>\n";
            // Breaks the base64 text into lines of at most 76 characters, so 100 characters give
            // lines of 76 and 24. The added tabs and newlines are harmless because the reader
            // strips all white space before decoding. Empty data skips the loop and leaves an
            // element with only white space in it.
            for (size_t i = 0; i < base64.size(); i += 76)
                out += tabs + base64.substr (i, 76) + "\n";
            out += tabs + "</data>\n";
            break;
        }

        case kindNumber:
        {
            auto* n = static_cast<CFNumberRef> (value);
            // The tag follows how the number is stored, not its value. A double of 3.0 is written
            // as <real>3</real> and so is read back as a double, not as an integer.
            if (n->isFloat)
                out += tabs + "<real>" + realText (n->d) + "</real>\n";
            else
                out += tabs + "<integer>" + std::to_string ((long long) n->i) + "</integer>\n";
            break;
        }

        case kindBoolean:
            out += tabs + (static_cast<CFBooleanRef> (value)->value ? "<true/>\n" : "<false/>\n");
            break;

        case kindDate:
            out += tabs + "<date>" + dateText (static_cast<CFDateRef> (value)->at) + "</date>\n";
            break;

        case kindArray:
        {
            auto& items = static_cast<CFArrayRef> (value)->items;
            if (items.empty())
            {
                out += tabs + "<array/>\n";
                break;
            }
            out += tabs + "<array>\n";
            for (auto item : items)
                write (item, out, depth + 1);
            out += tabs + "</array>\n";
            break;
        }

        case kindDictionary:
        {
            // This is a copy, not a reference, so the sort below leaves the caller's dictionary in
            // its own order.
            auto entries = static_cast<CFDictionaryRef> (value)->entries;
            if (entries.empty())
            {
                out += tabs + "<dict/>\n";
                break;
            }
            // Sorted keys make the bytes independent of insertion order.
            std::sort (entries.begin(), entries.end(), [] (const auto& a, const auto& b)
                       { return CFStringCompare (static_cast<CFStringRef> (a.first), static_cast<CFStringRef> (b.first), 0)
                                == kCFCompareLessThan; });
            out += tabs + "<dict>\n";
            for (auto& e : entries)
            {
                // Key and value are siblings, both one tab deeper than the <dict> tag. The reader
                // pairs them by position, so each key must be followed directly by its value.
                out += tabs + "\t<key>";
                appendEscapedString (out, textOf (static_cast<CFStringRef> (e.first)));
                out += "</key>\n";
                write (e.second, out, depth + 1);
            }
            out += tabs + "</dict>\n";
            break;
        }

        default:
            break;
    }
}

//==============================================================================
// Reading

struct Reader
{
    // Once set, this stays set for the life of the Reader. Some helpers record a failure and still
    // return something, so callers must test this flag and not rely on the returned value alone.
    bool failed = false;
    std::string problem;

    // Keeps the first reason only. Later failures are often results of the first one, and the
    // first is the one that reaches the caller's error string.
    void fail (const std::string& why)
    {
        if (! failed)
            problem = why;
        failed = true;
    }

    static bool isNamed (xmlNodePtr node, const char* name)
    {
        return node != nullptr && node->type == XML_ELEMENT_NODE && std::strcmp ((const char*) node->name, name) == 0;
    }

    /** The text directly inside an element; user-defined entities are refused rather than expanded. */
    std::string textOfElement (xmlNodePtr element)
    {
        std::string text;
        for (auto child = element->children; child != nullptr; child = child->next)
        {
            // Text and CDATA pieces are joined in order, and node types not named here, such as
            // comments, are passed over: "a<!-- x -->b" gives "ab". A failure does not end the
            // loop, so the text gathered so far is still returned.
            if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE)
                text += (const char*) child->content;
            else if (child->type == XML_ENTITY_REF_NODE || child->type == XML_ELEMENT_NODE)
                fail ("unexpected content in <" + std::string ((const char*) element->name) + ">");
        }
        return text;
    }

    // Leaves out the white space and comments between elements, so that children can be counted
    // and paired by index.
    static std::vector<xmlNodePtr> elementChildren (xmlNodePtr element)
    {
        std::vector<xmlNodePtr> out;
        for (auto child = element->children; child != nullptr; child = child->next)
            if (child->type == XML_ELEMENT_NODE)
                out.push_back (child);
        return out;
    }

    // Tells whether a container holds anything besides elements and layout. Indentation and
    // comments are allowed; an entity reference counts as stray whatever it stands for.
    bool hasStrayText (xmlNodePtr element)
    {
        for (auto child = element->children; child != nullptr; child = child->next)
        {
            if (child->type == XML_ENTITY_REF_NODE)
                return true;
            if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE)
                for (auto p = child->content; p != nullptr && *p != 0; ++p)
                    if (! std::isspace (*p))
                        return true;
        }
        return false;
    }

    // Reports bad UTF-8 through ok and a null result, without touching the failed flag, so that
    // each caller can name the element in its message.
    static CFStringRef stringFromUtf8 (const std::string& text, bool& ok)
    {
        std::u16string u = utf16FromUtf8 (text.data(), text.size(), ok);
        return ok ? makeString (std::move (u)) : nullptr;
    }

    // Turns one element into a new object, choosing by tag name and recursing for arrays and
    // dictionaries. A null result comes with the failed flag set, but a non-null one may too: in
    // <integer>5<b/></integer> the nested element is recorded as a failure while 5 is still parsed
    // and returned. Callers therefore check the flag and release what they were given.
    CFTypeRef read (xmlNodePtr node, int depth)
    {
        if (depth > maximumDepth)
        {
            fail ("nesting too deep");
            return nullptr;
        }

        const char* name = (const char*) node->name;

        if (std::strcmp (name, "string") == 0)
        {
            bool ok = true;
            auto s = stringFromUtf8 (textOfElement (node), ok);
            if (! ok)
                fail ("invalid UTF-8 in <string>");
            // The string may have been made even though textOfElement met unexpected content, so
            // it has to be released here or it would leak.
            if (failed && s != nullptr)
            {
                CFRelease (s);
                return nullptr;
            }
            return s;
        }

        if (std::strcmp (name, "integer") == 0)
        {
            std::string text = textOfElement (node);
            // For text that is all white space, find_first_not_of gives npos and this erases
            // everything. The next line then computes npos + 1, which wraps to 0 and is harmless
            // on an empty string. The empty text is refused further down.
            text.erase (0, text.find_first_not_of (" \t\r\n"));
            text.erase (text.find_last_not_of (" \t\r\n") + 1);
            long long v = 0;
            const char* first = text.c_str();
            const char* last = first + text.size();
            // std::from_chars accepts a minus sign but no plus sign, so a leading plus is skipped
            // by hand.
            if (*first == '+')
                ++first;
            int base = 10;
            bool negative = false;
            // std::from_chars does not know the 0x prefix, so it is removed here and the sign
            // remembered. "-0x1F" skips three characters, parses 1F as 31 and is negated to -31.
            // The length test asks for at least one digit after the prefix; a bare "0x" falls
            // through to base 10 and fails at the x.
            if (*first == '-' && last - first > 3 && first[1] == '0' && (first[2] == 'x' || first[2] == 'X'))
            {
                negative = true;
                first += 3;
                base = 16;
            }
            else if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X'))
            {
                first += 2;
                base = 16;
            }
            auto result = std::from_chars (first, last, v, base);
            // The whole text must be used up, so "12abc" is refused rather than read as 12. A
            // value too large for long long sets result.ec and is refused as well, not wrapped.
            if (first == last || result.ec != std::errc() || result.ptr != last)
            {
                fail ("bad <integer>");
                return nullptr;
            }
            if (negative)
                v = -v;
            // Numbers read here take the kinds the program itself creates (long long, double), so
            // code that tells integers from reals by kind sees them as what they are.
            return CFNumberCreate (nullptr, kCFNumberLongLongType, &v);
        }

        if (std::strcmp (name, "real") == 0)
        {
            std::string text = textOfElement (node);
            text.erase (0, text.find_first_not_of (" \t\r\n"));
            text.erase (text.find_last_not_of (" \t\r\n") + 1);
            double value = 0.0;
            std::string lower = text;
            // Only this lowered copy is compared with the special names; the number itself is
            // parsed from the original text. The lambda takes unsigned char because std::tolower
            // is undefined for negative values other than EOF.
            std::transform (lower.begin(), lower.end(), lower.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
            if (lower == "nan")
                value = std::nan ("");
            else if (lower == "+infinity" || lower == "infinity" || lower == "inf" || lower == "+inf")
                value = HUGE_VAL;
            else if (lower == "-infinity" || lower == "-inf")
                value = -HUGE_VAL;
            else
            {
                const char* first = text.c_str();
                if (*first == '+')
                    ++first;
                auto result = std::from_chars (first, text.c_str() + text.size(), value);
                // As with integers, anything left over is an error. So is a value outside the
                // range of a double, such as 1e400, which std::from_chars reports as out of range
                // instead of giving infinity.
                if (text.empty() || result.ec != std::errc() || result.ptr != text.c_str() + text.size())
                {
                    fail ("bad <real>");
                    return nullptr;
                }
            }
            return CFNumberCreate (nullptr, kCFNumberDoubleType, &value);
        }

        if (std::strcmp (name, "true") == 0 || std::strcmp (name, "false") == 0)
            return name[0] == 't' ? kCFBooleanTrue : kCFBooleanFalse;

        if (std::strcmp (name, "date") == 0)
        {
            const std::string text = textOfElement (node);
            int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
            char zone = 0;
            // All seven conversions must succeed, the last being the Z, so a date without a zone
            // or with another zone letter is refused. The leading space in the format skips white
            // space before the year. A second of 60 is let through, as in the leap second
            // 23:59:60.
            if (std::sscanf (text.c_str(), " %d-%d-%dT%d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &zone) != 7 || zone != 'Z'
                || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60)
            {
                fail ("bad <date>");
                return nullptr;
            }
            CFGregorianDate g { (SInt32) y, (SInt8) mo, (SInt8) d, (SInt8) h, (SInt8) mi, (double) s };
            return CFDateCreate (nullptr, CFGregorianDateGetAbsoluteTime (g, nullptr));
        }

        if (std::strcmp (name, "data") == 0)
        {
            std::string text = textOfElement (node);
            // Base64 is normally broken over indented lines, as the writer does it, so all white
            // space goes before decoding, not just that at the ends.
            text.erase (std::remove_if (text.begin(), text.end(), [] (unsigned char c) { return std::isspace (c) != 0; }), text.end());
            juce::MemoryOutputStream bytes;
            // An element with nothing in it is valid and gives a data object of length zero; the
            // decoder is not asked about it.
            if (! text.empty() && ! juce::Base64::convertFromBase64 (bytes, text))
            {
                fail ("bad <data>");
                return nullptr;
            }
            return CFDataCreate (nullptr, static_cast<const UInt8*> (bytes.getData()), (CFIndex) bytes.getDataSize());
        }

        if (std::strcmp (name, "array") == 0)
        {
            if (hasStrayText (node))
            {
                fail ("text inside <array>");
                return nullptr;
            }
            auto* array = CFArrayCreateMutable (nullptr, 0, &kCFTypeArrayCallBacks);
            for (auto child : elementChildren (node))
            {
                // The flag is tested before the append because read returns null for most
                // failures, and a null must not go into the array. The first bad item ends the
                // loop, and the partly filled array is released below.
                Ref item (read (child, depth + 1));
                if (failed)
                    break;
                CFArrayAppendValue (array, item.cf);
            }
            if (failed)
            {
                CFRelease (array);
                return nullptr;
            }
            return array;
        }

        if (std::strcmp (name, "dict") == 0)
        {
            if (hasStrayText (node))
            {
                fail ("text inside <dict>");
                return nullptr;
            }
            auto* dict = CFDictionaryCreateMutable (nullptr, 0, &kCFCopyStringDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
            auto children = elementChildren (node);
            // Walks the children two at a time, key then value. With
            // <key>a</key><integer>1</integer><key>b</key>, i is 2 on the second pass, i + 1
            // equals the size of 3, and the dictionary is refused for want of a value.
            for (size_t i = 0; i < children.size() && ! failed; i += 2)
            {
                if (! isNamed (children[i], "key") || i + 1 >= children.size())
                {
                    fail ("<dict> entries must be <key> and a value");
                    break;
                }
                bool ok = true;
                Ref key (stringFromUtf8 (textOfElement (children[i]), ok));
                if (! ok)
                {
                    fail ("invalid UTF-8 in <key>");
                    break;
                }
                Ref item (read (children[i + 1], depth + 1));
                // Also covers a key whose text was refused, since textOfElement sets the flag but
                // still returns a string. Setting replaces, so when a key occurs twice the later
                // value wins.
                if (! failed)
                    CFDictionarySetValue (dict, key.cf, item.cf);
            }
            if (failed)
            {
                CFRelease (dict);
                return nullptr;
            }
            return dict;
        }

        fail ("unknown element <" + std::string (name) + ">");
        return nullptr;
    }
};
}

//==============================================================================

Boolean CFPropertyListIsValid (CFPropertyListRef plist, CFPropertyListFormat format)
{
    // Both formats get the same answer, because the check looks only at the object tree. Passing
    // it for the binary format does not mean CFPropertyListCreateData can write that format.
    if (format != kCFPropertyListXMLFormat_v1_0 && format != kCFPropertyListBinaryFormat_v1_0)
        return false;
    return isValid (plist, 0);
}

CFDataRef CFPropertyListCreateXMLData (CFAllocatorRef, CFPropertyListRef propertyList)
{
    // Must come before the write call, which would follow null pointers, cast keys that are not
    // strings and recurse without limit.
    if (! isValid (propertyList, 0))
        return nullptr;

    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n";
    write (propertyList, out, 0);
    out += "</plist>\n";
    return CFDataCreate (nullptr, reinterpret_cast<const UInt8*> (out.data()), (CFIndex) out.size());
}

// Parses the bytes, converts the single value inside and returns it, owned by the caller. On
// failure it returns null and, if errorString was given, stores a new string there that the caller
// must release.
CFPropertyListRef CFPropertyListCreateFromXMLData (CFAllocatorRef, CFDataRef xmlData, CFOptionFlags, CFStringRef* errorString)
{
    // Cleared first, so that after a success the caller does not find an old pointer there and
    // release it.
    if (errorString != nullptr)
        *errorString = nullptr;

    auto report = [errorString] (const std::string& why) -> CFPropertyListRef
    {
        if (errorString != nullptr)
            *errorString = makeStringFromUtf8 (why);
        return nullptr;
    };

    if (! isKind (xmlData, kindData) || xmlData->size() == 0)
        return report ("no property-list data");

    // The text is data, never instructions: read as every outside XML is.
    if (xmlData->size() > (size_t) std::numeric_limits<int>::max())
        return report ("malformed XML: too large");
    std::string why;
    xmlDocPtr doc = QLOutsideXml::read (reinterpret_cast<const char*> (xmlData->bytes()), (int) xmlData->size(), nullptr,
                                        XML_PARSE_NOERROR | XML_PARSE_NOWARNING, why);
    if (doc == nullptr)
        return report ("malformed XML: " + why);

    Reader reader;
    CFTypeRef result = nullptr;
    xmlNodePtr root = xmlDocGetRootElement (doc);
    if (root == nullptr)
        reader.fail ("empty document");
    else
    {
        // The <plist> wrapper is optional: a document whose root is, say, <dict> is read directly.
        // When the wrapper is there, it must hold one element and no text, and reading starts at
        // that element.
        xmlNodePtr top = root;
        if (Reader::isNamed (root, "plist"))
        {
            auto children = Reader::elementChildren (root);
            if (children.size() != 1 || reader.hasStrayText (root))
                reader.fail ("<plist> must hold exactly one value");
            else
                top = children.front();
        }
        if (! reader.failed)
            result = reader.read (top, 0);
    }
    // The objects built by the reader hold their own text and the problem is a std::string, so the
    // tree can go now. The node pointers root and top are dead after this.
    xmlFreeDoc (doc);

    if (reader.failed || result == nullptr)
    {
        // Needed for the case where a scalar was returned although its element had unexpected
        // content; the value is dropped so that callers never see a doubtful result.
        if (result != nullptr)
            CFRelease (result);
        return report (reader.problem.empty() ? "malformed property list" : reader.problem);
    }
    return result;
}

// Passes the work to CFPropertyListCreateFromXMLData. Failure shows as a null result, and the
// format is filled in only on success, so callers must not read it after a null.
CFPropertyListRef CFPropertyListCreateWithData (CFAllocatorRef alloc, CFDataRef data, CFOptionFlags options,
                                                CFPropertyListFormat* format, CFErrorRef* error)
{
    if (error != nullptr)
        *error = nullptr;
    CFStringRef problem = nullptr;
    CFPropertyListRef result = CFPropertyListCreateFromXMLData (alloc, data, options, &problem);
    // The message was created for this call and is not handed on, so it must be released here.
    if (problem != nullptr)
        CFRelease (problem);
    if (result != nullptr && format != nullptr)
        *format = kCFPropertyListXMLFormat_v1_0;
    return result;
}

CFDataRef CFPropertyListCreateData (CFAllocatorRef alloc, CFPropertyListRef propertyList, CFPropertyListFormat format,
                                    CFOptionFlags, CFErrorRef* error)
{
    if (error != nullptr)
        *error = nullptr;
    if (format != kCFPropertyListXMLFormat_v1_0)
        return nullptr;
    return CFPropertyListCreateXMLData (alloc, propertyList);
}

// Builds a separate tree of containers, strings and data by recursion. The mutability option is
// only passed down and never consulted: arrays, dictionaries and data are created through the
// mutable calls whatever it says.
CFPropertyListRef CFPropertyListCreateDeepCopy (CFAllocatorRef alloc, CFPropertyListRef propertyList, CFOptionFlags mutabilityOption)
{
    switch (CFGetTypeID (propertyList))
    {
        case kindString:
            return CFStringCreateCopy (alloc, static_cast<CFStringRef> (propertyList));
        case kindData:
            return CFDataCreateMutableCopy (alloc, 0, static_cast<CFDataRef> (propertyList));
        case kindArray:
        {
            auto* copy = CFArrayCreateMutable (alloc, 0, &kCFTypeArrayCallBacks);
            for (auto item : static_cast<CFArrayRef> (propertyList)->items)
            {
                Ref element (CFPropertyListCreateDeepCopy (alloc, item, mutabilityOption));
                CFArrayAppendValue (copy, element.cf);
            }
            return copy;
        }
        case kindDictionary:
        {
            auto* copy = CFDictionaryCreateMutable (alloc, 0, &kCFCopyStringDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
            for (auto& e : static_cast<CFDictionaryRef> (propertyList)->entries)
            {
                Ref element (CFPropertyListCreateDeepCopy (alloc, e.second, mutabilityOption));
                // Only the value is copied by recursion; the key is handed over as it is, and the
                // key callbacks chosen above are the ones that copy strings.
                CFDictionarySetValue (copy, e.first, element.cf);
            }
            return copy;
        }
        default:
            // Numbers, booleans and dates are shared with the source and gain a retain. The caller
            // thus owns one reference in every case and can release the result in the same way as
            // a real copy.
            return propertyList != nullptr ? CFRetain (propertyList) : nullptr;
    }
}
