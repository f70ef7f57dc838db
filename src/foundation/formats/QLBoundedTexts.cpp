#include "foundation/formats/QLBoundedTexts.h"

#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLCFString.h"
#include "platform/xml/QLXmlSource.h"

#include <vector>

void boundRecordTexts (QLCFDictionary& record)
{
    const auto dict = record.getDictionaryRef();
    if (dict == nullptr)
        return;

    std::vector<const void*> keys ((size_t) CFDictionaryGetCount (dict)), values (keys.size());
    CFDictionaryGetKeysAndValues (dict, keys.data(), values.data());
    for (size_t i = 0; i < keys.size(); ++i)
    {
        // A text of no more UTF-16 units than the bound has no more characters either: nearly
        // every text is cleared without a copy.
        const auto value = static_cast<CFStringRef> (values[i]);
        if (value == nullptr || CFGetTypeID (value) != CFStringGetTypeID() || CFStringGetLength (value) <= QLXmlSource::maxTextLength)
            continue;
        const auto key = stringFromCFString (static_cast<CFStringRef> (keys[i]));
        if (key.isEmpty() || key.startsWithChar ('_'))
            continue;
        const auto text = record.getString (key);
        const auto kept = QLXmlSource::bounded (text, key);
        if (kept.length() != text.length())
            record.setString (kept, key);
    }
}
