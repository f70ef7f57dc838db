#pragma once

#include "QLJuce.h"
#include "platform/cflite/CFLite.h"

/** Owns one runtime URL: a web address or a file-system location. */
class QLCFURL
{
public:
    /** A text starting with "http" is percent-escaped and made a URL; any other text is a file
        location, POSIX style when it starts with '/', else Windows style. */
    explicit QLCFURL (const juce::String& text);
    /** A file location from a path in the given style (0 POSIX, 1 HFS, 2 Windows), not a directory. */
    QLCFURL (const juce::String& path, int pathStyle);
    /** A URL from its UTF-8 text as stored in files (an iTunes library's Location). */
    explicit QLCFURL (const juce::MemoryBlock& utf8Bytes);
    /** Retains the given URL. */
    explicit QLCFURL (CFURLRef url);
    QLCFURL (const QLCFURL& other);
    QLCFURL& operator= (const QLCFURL& other);
    virtual ~QLCFURL();

    /** The location as a Windows-style path; empty for nothing or a URL that is no file location. */
    juce::String getFileSystemPath() const;
    /** The location as a POSIX path, as this system names files ("/C:/x" for a Windows drive,
        without the URL's host); empty for nothing or a URL that is no file location. */
    juce::String getPOSIXPath() const;
    /** The URL's host ("" for file:///..., "localhost" for file://localhost/...). */
    juce::String getHost() const;
    /** The URL's text; empty when the wrapper holds nothing. */
    juce::String toString() const;

    CFURLRef getURLRef() const noexcept  { return url; }

private:
    CFURLRef url = nullptr;
};
