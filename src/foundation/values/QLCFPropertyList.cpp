#include "foundation/values/QLCFPropertyList.h"

#include "foundation/values/QLCFXmlForms.h"

QLCFPropertyList::QLCFPropertyList (const juce::String& text)
{
    // toRawUTF8 ends at the first zero byte, as the property-list bytes must.
    const char* bytes = text.toRawUTF8();
    value = propertyListFromMemoryBlock (juce::MemoryBlock (bytes, std::strlen (bytes)));
}

QLCFPropertyList::~QLCFPropertyList()
{
    if (value != nullptr)
        CFRelease (value);
}
