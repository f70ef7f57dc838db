/*
 * Builds runtime URLs from web addresses, file paths or stored bytes and reads them back as a
 * path, host or text. The constructors differ only in how they obtain the reference; afterwards
 * the wrapper owns it until destruction or assignment. Creation can fail and leave null, so the
 * readers here handle an empty wrapper and return empty text.
 */
#include "foundation/values/QLCFURL.h"
#include "foundation/values/QLCFRetain.h"
#include "foundation/values/QLCFString.h"

namespace
{
CFURLRef makeFileURL (const juce::String& path, int pathStyle)
{
    CFStringRef text = createCFString (path);
    CFURLRef url = CFURLCreateWithFileSystemPath (kCFAllocatorDefault, text, (CFURLPathStyle) pathStyle, false);
    CFRelease (text);
    return url;
}

CFURLRef makeURL (const juce::String& text)
{
    if (text.startsWith ("http"))
    {
        // Characters illegal in a URL must be escaped first, or the runtime refuses the text; a
        // space becomes "%20".
        CFStringRef escaped = createCFString (QLCFString::percentEscape (text));
        CFURLRef url = CFURLCreateWithString (kCFAllocatorDefault, escaped, nullptr);
        CFRelease (escaped);
        return url;
    }
    return makeFileURL (text, text.startsWithChar ('/') ? kCFURLPOSIXPathStyle : kCFURLWindowsPathStyle);
}
}

QLCFURL::QLCFURL (const juce::String& text) : url (makeURL (text)) {}

QLCFURL::QLCFURL (const juce::String& path, int pathStyle) : url (makeFileURL (path, pathStyle)) {}

QLCFURL::QLCFURL (const juce::MemoryBlock& utf8Bytes)
    : url (CFURLCreateWithBytes (kCFAllocatorDefault, static_cast<const UInt8*> (utf8Bytes.getData()),
                                 (CFIndex) utf8Bytes.getSize(), kCFStringEncodingUTF8, nullptr))
{
}

QLCFURL::QLCFURL (CFURLRef u) : url (qlcfRetained (u)) {}

QLCFURL::QLCFURL (const QLCFURL& other) : QLCFURL (other.url) {}

QLCFURL& QLCFURL::operator= (const QLCFURL& other)
{
    qlcfShare (url, other.url);
    return *this;
}

QLCFURL::~QLCFURL()
{
    qlcfRelease (url);
}

juce::String QLCFURL::getFileSystemPath() const
{
    if (url == nullptr)
        return {};
    CFStringRef path = CFURLCopyFileSystemPath (url, kCFURLWindowsPathStyle);
    juce::String result = stringFromCFString (path);
    // The copy call hands over a reference, possibly null, that has to be given up here.
    qlcfRelease (path);
    return result;
}

juce::String QLCFURL::getPOSIXPath() const
{
    if (url == nullptr)
        return {};
    CFStringRef path = CFURLCopyFileSystemPath (url, kCFURLPOSIXPathStyle);
    juce::String result = stringFromCFString (path);
    qlcfRelease (path);
    return result;
}

juce::String QLCFURL::getHost() const
{
    const auto text = toString();
    if (! text.startsWithIgnoreCase ("file://"))
        return {};
    return text.substring (7).upToFirstOccurrenceOf ("/", false, false);
}

juce::String QLCFURL::toString() const
{
    // CFURLGetString lends its string, so unlike the copied paths it is not released.
    return url != nullptr ? stringFromCFString (CFURLGetString (url)) : juce::String();
}
