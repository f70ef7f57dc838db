#include "foundation/values/QLCFURL.h"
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

QLCFURL::QLCFURL (CFURLRef u) : url (u)
{
    if (url != nullptr)
        CFRetain (url);
}

QLCFURL::QLCFURL (const QLCFURL& other) : QLCFURL (other.url) {}

QLCFURL& QLCFURL::operator= (const QLCFURL& other)
{
    if (other.url != nullptr)
        CFRetain (other.url);
    if (url != nullptr)
        CFRelease (url);
    url = other.url;
    return *this;
}

QLCFURL::~QLCFURL()
{
    if (url != nullptr)
        CFRelease (url);
}

juce::String QLCFURL::getFileSystemPath() const
{
    if (url == nullptr)
        return {};
    CFStringRef path = CFURLCopyFileSystemPath (url, kCFURLWindowsPathStyle);
    juce::String result = stringFromCFString (path);
    if (path != nullptr)
        CFRelease (path);
    return result;
}

juce::String QLCFURL::toString() const
{
    return url != nullptr ? stringFromCFString (CFURLGetString (url)) : juce::String();
}
