// URLs: a URL is its (percent-escaped) text; file locations are "file://" URLs.

#include "platform/cflite/CFLiteObjects.h"

#include <cstring>

using namespace cflite;

namespace
{
bool isUnreserved (char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_'
           || c == '~';
}

bool isLegalInURL (char16_t c)
{
    // strchr also finds the terminating zero, so c != 0 keeps a NUL from counting as legal. The
    // 0x80 test comes first because the cast to char would otherwise fold wider characters onto
    // ASCII ones.
    return isUnreserved (c) || (c < 0x80 && std::strchr (":/?#[]@!$&'()*+,;=%", (char) c) != nullptr && c != 0);
}

bool isHex (char16_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Expects a digit that isHex has accepted. Setting bit 0x20 lowercases a letter, so 'F' (0x46)
// becomes 'f' and gives 5 + 10 = 15.
int hexValue (char16_t c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

bool contains (const std::u16string& set, char16_t c)
{
    return set.find (c) != std::u16string::npos;
}

/** Escapes as UTF-8 bytes every character outside the kept set. */
std::u16string escape (const std::u16string& text, const std::u16string& leave, const std::u16string& force, bool escapePercent)
{
    static const char* digits = "0123456789ABCDEF";
    std::u16string out;
    std::u16string one;
    for (size_t i = 0; i < text.size(); ++i)
    {
        char16_t c = text[i];
        bool keep = isLegalInURL (c) && ! contains (force, c) && ! (escapePercent && c == '%');
        // Checked last, so the leave set wins over both the force set and escapePercent.
        if (contains (leave, c))
            keep = true;
        if (keep)
        {
            out += c;
            continue;
        }

        one.assign (1, c);
        // A surrogate pair has to be converted as one character: D83D DE00 becomes the four bytes
        // F0 9F 98 80 and so "%F0%9F%98%80".
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size())
            one += text[++i];
        for (unsigned char byte : utf8FromUtf16 (one))
        {
            out += u'%';
            out += (char16_t) digits[byte >> 4];
            out += (char16_t) digits[byte & 15];
        }
    }
    return out;
}

// Returns raw bytes, not text, because one character may be spread over several escapes
// ("%C3%A9"); the caller checks the UTF-8 once they are joined.
std::string unescapeToUtf8 (const std::u16string& text)
{
    std::string bytes;
    const std::string utf8 = utf8FromUtf16 (text);
    for (size_t i = 0; i < utf8.size(); ++i)
    {
        // An incomplete or non-hex escape is copied as it stands, so "100%" stays "100%".
        if (utf8[i] == '%' && i + 2 < utf8.size() && isHex ((char16_t) utf8[i + 1])
            && isHex ((char16_t) utf8[i + 2]))
        {
            bytes += (char) (hexValue ((char16_t) utf8[i + 1]) * 16 + hexValue ((char16_t) utf8[i + 2]));
            i += 2;
        }
        else
            bytes += utf8[i];
    }
    return bytes;
}

// Checks nothing: callers pass text that is already escaped or verified.
CFURLRef makeURL (std::u16string text)
{
    auto* url = new __CFURL();
    url->string = makeString (std::move (text));
    return url;
}

const std::u16string& urlText (CFURLRef url)
{
    // Static, so the reference returned for something that is not a URL stays valid.
    static const std::u16string none;
    return isKind (url, kindURL) ? textOf (url->string) : none;
}
}

// Accepts only text that is already escaped, and repairs nothing: a space, a non-ASCII character
// or a stray '%' gives null. The base URL is ignored, so a relative string stays relative.
CFURLRef CFURLCreateWithString (CFAllocatorRef, CFStringRef URLString, CFURLRef)
{
    if (! isKind (URLString, kindString))
        return nullptr;

    auto& t = textOf (URLString);
    for (size_t i = 0; i < t.size(); ++i)
    {
        if (! isLegalInURL (t[i]))
            return nullptr;
        if (t[i] == '%' && (i + 2 >= t.size() || ! isHex (t[i + 1]) || ! isHex (t[i + 2])))
            return nullptr;
    }
    return makeURL (t);
}

CFURLRef CFURLCreateWithBytes (CFAllocatorRef alloc, const UInt8* URLBytes, CFIndex length, CFStringEncoding encoding, CFURLRef baseURL)
{
    Ref text (CFStringCreateWithBytes (alloc, URLBytes, length, encoding, false));
    if (text.cf == nullptr)
        return nullptr;
    return CFURLCreateWithString (alloc, static_cast<CFStringRef> (text.cf), baseURL);
}

CFURLRef CFURLCreateWithFileSystemPath (CFAllocatorRef, CFStringRef filePath, CFURLPathStyle pathStyle, Boolean isDirectory)
{
    if (! isKind (filePath, kindString))
        return nullptr;

    std::u16string path = textOf (filePath);
    std::u16string host;
    bool absolute = false;

    if (pathStyle == kCFURLWindowsPathStyle)
    {
        // Slashes are unified first, so the tests below need to know only '/'.
        for (auto& c : path)
            if (c == '\\')
                c = '/';
        if (path.size() >= 2 && path[0] == '/' && path[1] == '/')
        {
            // \\server\share\file: the server is the URL's host.
            auto slash = path.find ('/', 2);
            // "//srv/share/a.wav" gives host "srv" and path "/share/a.wav"; with no slash after
            // the server, the path is "/".
            host = path.substr (2, slash == std::u16string::npos ? std::u16string::npos : slash - 2);
            path = slash == std::u16string::npos ? u"/" : path.substr (slash);
            absolute = true;
        }
        else if (path.size() >= 2 && path[1] == ':')
        {
            // A drive path gains a leading slash, "C:/a" to "/C:/a", which CFURLCopyFileSystemPath
            // takes off again.
            path = u"/" + path;
            absolute = true;
        }
        else
            absolute = ! path.empty() && path[0] == '/';
    }
    else if (pathStyle == kCFURLHFSPathStyle)
    {
        // Volume:folder:file; a leading ':' marks a relative path.
        absolute = ! path.empty() && path[0] != ':';
        // ":a:b" loses its marker and becomes "a/b", while "Disk:a:b" becomes "/Disk/a/b".
        if (! absolute)
            path.erase (0, 1);
        for (auto& c : path)
            if (c == ':')
                c = '/';
        if (absolute)
            path = u"/" + path;
    }
    else
    {
        absolute = ! path.empty() && path[0] == '/';
    }

    // A trailing slash is what marks a directory in the URL text; one already there is not
    // doubled.
    if (isDirectory && (path.empty() || path.back() != '/'))
        path += u'/';

    // These characters are legal in a URL but would be read as its syntax, such as the start of a
    // query. '%' is escaped too, so a file named "50%.wav" becomes "50%25.wav" and decodes to the
    // same name.
    std::u16string escaped = escape (path, u"", u"?#;[]", true);
    if (! absolute)
        return makeURL (escaped);
    return makeURL (u"file://" + escape (host, u"", u"/?#;[]@", true) + escaped);
}

CFStringRef CFURLCopyFileSystemPath (CFURLRef anURL, CFURLPathStyle pathStyle)
{
    if (! isKind (anURL, kindURL))
        return nullptr;

    std::u16string t = urlText (anURL);
    std::u16string host;
    const auto colon = t.find (':');
    const auto firstSlash = t.find ('/');
    // A colon names a scheme only before the first slash, so "a/b:c" is a relative path.
    const bool hasScheme = colon != std::u16string::npos && (firstSlash == std::u16string::npos || colon < firstSlash);
    if (hasScheme)
    {
        if (t.compare (0, 7, u"file://") != 0)
            return nullptr;
        t.erase (0, 7);
        auto slash = t.find ('/');
        host = t.substr (0, slash);
        t = slash == std::u16string::npos ? u"/" : t.substr (slash);
    }
    // Query and fragment are no part of a path.
    auto cut = t.find_first_of (u"?#");
    if (cut != std::u16string::npos)
        t.erase (cut);

    bool valid = true;
    const std::string bytes = unescapeToUtf8 (t);
    std::u16string path = utf16FromUtf8 (bytes.data(), bytes.size(), valid);
    // Escapes that do not join into UTF-8, such as a lone "%FF", have no path and give null.
    if (! valid)
        return nullptr;
    // The directory slash goes, but the root "/" is kept.
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();

    if (pathStyle == kCFURLWindowsPathStyle)
    {
        // Must precede the slash replacement below, as it looks for '/': "/C:/a" becomes "C:/a",
        // then "C:\a".
        if (path.size() >= 3 && path[0] == '/' && path[2] == ':')
            path.erase (0, 1);
        for (auto& c : path)
            if (c == '/')
                c = '\\';
        if (! host.empty() && host != u"localhost")
            path = u"\\\\" + host + path;
    }
    else if (pathStyle == kCFURLHFSPathStyle)
    {
        // The reverse of the HFS branch in CFURLCreateWithFileSystemPath: "/Disk/a" becomes
        // "Disk:a" and the relative "a/b" becomes ":a:b".
        if (! path.empty() && path[0] == '/')
            path.erase (0, 1);
        else
            path = u":" + path;
        for (auto& c : path)
            if (c == '/')
                c = ':';
    }
    return makeString (std::move (path));
}

// Hands out the URL's own string, not a copy, so by the Get rule the caller does not release it.
CFStringRef CFURLGetString (CFURLRef anURL)
{
    return isKind (anURL, kindURL) ? anURL->string : nullptr;
}

CFStringRef CFURLCreateStringByAddingPercentEscapes (CFAllocatorRef, CFStringRef originalString, CFStringRef charactersToLeaveUnescaped,
                                                     CFStringRef legalURLCharactersToBeEscaped, CFStringEncoding)
{
    if (! isKind (originalString, kindString))
        return nullptr;
    // '%' is not escaped by default, so existing escapes survive: "a%20b c" becomes "a%20b%20c".
    // The encoding argument is ignored; escapes are UTF-8 bytes.
    return makeString (escape (textOf (originalString), textOf (charactersToLeaveUnescaped),
                               textOf (legalURLCharactersToBeEscaped), false));
}
