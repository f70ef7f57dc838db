#pragma once

#include "QLJuce.h"

/** Keeps the HTTP client library (libcurl) initialised for the whole run: the application object
    holds a counted reference from start-up to its end, and every HTTP user takes one while it
    works. The first reference initialises the library and logs "Curl Version:" and
    "SSL Version:"; the last cleans it up. A failed initialisation throws its CURLcode. The
    global is not locked: its first use is on the message thread during start-up. */
class QLCurl : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QLCurl>;

    static Ptr getInstance();
    ~QLCurl() override;

private:
    QLCurl();
    JUCE_DECLARE_NON_COPYABLE (QLCurl)
};
