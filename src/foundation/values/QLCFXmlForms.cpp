#include "foundation/values/QLCFXmlForms.h"

#include "foundation/util/QLHelpers.h"
#include "foundation/values/QLCFAssert.h"
#include "foundation/values/QLCFConversionSupport.h"
#include "foundation/values/QLCFDate.h"
#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLCFNumber.h"
#include "foundation/values/QLCFString.h"
#include "platform/text/QLUTF8Text.h"

namespace
{
const char* const typeAttribute = "type";

bool isSkippedKey (const juce::String& key)
{
    return key == "ID3Tags" || key == "kAudioFilePropertyInfoDictionary" || key == "_Dirty";
}

std::unique_ptr<juce::XmlElement> elementFor (CFTypeRef value, const juce::String& name, bool plain);

std::unique_ptr<juce::XmlElement> recordElement (CFDictionaryRef dict, const juce::String& name, bool plain)
{
    auto element = std::make_unique<juce::XmlElement> (name);
    if (dict == nullptr || CFDictionaryGetCount (dict) == 0)
        return element;

    for (auto& key : qlcfconv::keysOf (dict))
    {
        if (isSkippedKey (key))
            continue;
        if (auto child = elementFor (qlcfconv::valueOf (dict, key), key.removeCharacters (" "), plain))
            element->addChildElement (child.release());
    }
    return element;
}

std::unique_ptr<juce::XmlElement> textElement (const juce::String& name, const char* type, const juce::String& text)
{
    auto element = std::make_unique<juce::XmlElement> (name);
    if (type != nullptr)
        element->setAttribute (typeAttribute, type);
    if (text.isNotEmpty())
        element->addTextElement (text);
    return element;
}

std::unique_ptr<juce::XmlElement> elementFor (CFTypeRef value, const juce::String& name, bool plain)
{
    if (value == nullptr)
        return nullptr;

    const CFTypeID kind = CFGetTypeID (value);

    if (kind == CFStringGetTypeID())
    {
        const auto text = stringFromCFString ((CFStringRef) value);
        if (text.isEmpty())
            return nullptr;
        return textElement (name, nullptr, qlcfconv::withoutDroppedControls (text));
    }
    if (kind == CFNumberGetTypeID())
    {
        const auto number = (CFNumberRef) value;
        const char* typeName = ! plain ? "NSNumber"
                             : qlcfconv::isFloatKind (number) ? "real"
                             : CFNumberGetType (number) == kCFNumberCharType ? "bool" : "integer";
        return textElement (name, typeName, QLCFNumber::toString (number));
    }
    if (kind == CFBooleanGetTypeID())
    {
        const bool b = CFBooleanGetValue ((CFBooleanRef) value);
        return plain ? textElement (name, "bool", b ? "true" : "false")
                     : textElement (name, "NSNumber", b ? "1" : "0");
    }
    if (kind == CFDateGetTypeID())
        return textElement (name, plain ? "date" : "NSDate", QLCFDate ((CFDateRef) value).format (false));
    if (kind == CFDataGetTypeID())
    {
        const CFIndex length = CFDataGetLength ((CFDataRef) value);
        if (length < 1)
            return textElement (name, nullptr, {});
        return textElement (name, plain ? "blob" : "NSData", base64Encode (CFDataGetBytePtr ((CFDataRef) value), (size_t) length));
    }
    if (kind == CFNullGetTypeID())
        return textElement (name, plain ? "null" : "NSNull", {});
    if (kind == CFDictionaryGetTypeID())
    {
        CFMutableDictionaryRef copy = CFDictionaryCreateMutableCopy (kCFAllocatorDefault, 0, (CFDictionaryRef) value);
        auto element = recordElement (copy, name, plain);
        CFRelease (copy);
        element->setAttribute (typeAttribute, "dict");
        return element;
    }
    if (kind == CFArrayGetTypeID())
    {
        auto element = std::make_unique<juce::XmlElement> (name);
        element->setAttribute (typeAttribute, plain ? "array" : "NSArray");
        const CFIndex count = CFArrayGetCount ((CFArrayRef) value);
        for (CFIndex i = 0; i < count; ++i)
        {
            CFTypeRef item = CFArrayGetValueAtIndex ((CFArrayRef) value, i);
            const bool isString = item != nullptr && CFGetTypeID (item) == CFStringGetTypeID();
            if (auto child = elementFor (item, isString ? "CHILD" : "children", plain))
                element->addChildElement (child.release());
        }
        return element;
    }

    QL_DEBUG_ASSERT_FALSE;   // a URL or another kind that has no element form
    return nullptr;
}

CFNumberRef numberOf (CFNumberType type, const void* value)
{
    return CFNumberCreate (kCFAllocatorDefault, type, value);
}

void setOwned (CFMutableDictionaryRef dict, const juce::String& key, CFTypeRef value)
{
    if (value == nullptr)
        return;
    CFStringRef cfKey = createCFString (key);
    CFDictionarySetValue (dict, cfKey, value);
    CFRelease (cfKey);
    CFRelease (value);
}

CFMutableDictionaryRef newRecord()
{
    return CFDictionaryCreateMutable (kCFAllocatorDefault, 0, &kCFCopyStringDictionaryKeyCallBacks,
                                      &kCFTypeDictionaryValueCallBacks);
}
}

//==============================================================================
CFMutableDictionaryRef dictionaryFromXml (const juce::XmlElement* element)
{
    CFMutableDictionaryRef dict = newRecord();
    if (element == nullptr)
        return dict;

    for (auto* child : element->getChildIterator())
    {
        const auto key = child->getTagName();
        const auto type = child->getStringAttribute (typeAttribute);

        if (type == "array" || type == "NSArray")
        {
            CFMutableArrayRef array = CFArrayCreateMutable (kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
            auto* first = child->getFirstChildElement();
            const bool ofRecords = first != nullptr && first->hasTagName ("children");
            for (auto* item : child->getChildIterator())
            {
                if (ofRecords)
                {
                    CFMutableDictionaryRef record = dictionaryFromXml (item);
                    CFArrayAppendValue (array, record);
                    CFRelease (record);
                }
                else
                {
                    QL_DEBUG_ASSERT (item->hasTagName ("CHILD"));
                    QLCFString text (item->getAllSubText());
                    CFArrayAppendValue (array, text.getStringRef());
                }
            }
            setOwned (dict, key, array);
        }
        else if (type == "dict" || type == "keyvalues")
        {
            setOwned (dict, key, dictionaryFromXml (child));
        }
        else if (type.isEmpty() || type == "string")
        {
            setOwned (dict, key, createCFString (child->getAllSubText()));
        }
        else if (type == "null" || type == "NSNull")
        {
            setOwned (dict, key, CFRetain (kCFNull));
        }
        else if (type == "integer" || type == "NSNumber" || type == "real")
        {
            const auto text = child->getAllSubText();
            if (type == "real" || text.containsChar ('.'))
            {
                const double d = text.getDoubleValue();
                setOwned (dict, key, numberOf (kCFNumberDoubleType, &d));
            }
            else
            {
                const long long whole = text.getLargeIntValue();
                setOwned (dict, key, numberOf (kCFNumberLongLongType, &whole));
            }
        }
        else if (type == "bool")
        {
            const auto text = child->getAllSubText();
            const int b = text == "true" ? 1 : text == "false" ? 0 : (text.getIntValue() == 1 ? 1 : 0);
            setOwned (dict, key, numberOf (kCFNumberIntType, &b));
        }
        else if (type == "blob" || type == "NSData")
        {
            auto bytes = base64Decode (child->getAllSubText());
            if (bytes != nullptr && bytes->getSize() > 0)
                setOwned (dict, key, CFDataCreate (kCFAllocatorDefault, static_cast<const UInt8*> (bytes->getData()),
                                                   (CFIndex) bytes->getSize()));
        }
        else if (type == "date" || type == "NSDate")
        {
            auto text = child->getAllSubText();
            if (key == "ReleaseDate")
                text = text.substring (0, 10);
            const auto date = QLCFDate::parse (text);
            setOwned (dict, key, CFRetain (date.isValid() ? (CFTypeRef) date.getDateRef() : (CFTypeRef) kCFNull));
        }
    }
    return dict;
}

//==============================================================================
QLCFDictionary::QLCFDictionary (const juce::XmlElement* element, bool)
    : QLCFDictionary (static_cast<CFDictionaryRef> (dictionaryFromXml (element)))
{
}

std::unique_ptr<juce::XmlElement> QLCFDictionary::toXmlElement (const juce::String& rootName, bool plainTypeNames) const
{
    return recordElement (dictionary, rootName, plainTypeNames);
}

juce::String QLCFDictionary::toXmlString (const juce::String& rootName, bool plainTypeNames) const
{
    if (dictionary == nullptr)
        return {};
    return toXmlElement (rootName, plainTypeNames)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

//==============================================================================
CFDataRef propertyListToXmlData (CFPropertyListRef value)
{
    if (value == nullptr)
        return nullptr;

    if (CFPropertyListIsValid (value, kCFPropertyListXMLFormat_v1_0))
        return CFPropertyListCreateXMLData (kCFAllocatorDefault, value);

    if (CFGetTypeID (value) == CFDictionaryGetTypeID() && CFDictionaryGetCount ((CFDictionaryRef) value) > 0)
    {
        CFMutableDictionaryRef copy = CFDictionaryCreateMutableCopy (kCFAllocatorDefault, 0, (CFDictionaryRef) value);
        const CFIndex count = CFDictionaryGetCount (copy);
        std::vector<const void*> keys ((size_t) count), values ((size_t) count);
        CFDictionaryGetKeysAndValues (copy, keys.data(), values.data());
        for (CFIndex i = 0; i < count; ++i)
            if (values[(size_t) i] == kCFNull)
                CFDictionaryRemoveValue (copy, keys[(size_t) i]);

        CFDataRef data = CFPropertyListCreateXMLData (kCFAllocatorDefault, copy);
        QL_DEBUG_ASSERT (data != nullptr);
        CFRelease (copy);
        return data;
    }

    return CFPropertyListCreateXMLData (kCFAllocatorDefault, value);
}

juce::String propertyListToString (CFPropertyListRef value)
{
    CFDataRef data = propertyListToXmlData (value);
    if (data == nullptr)
        return {};
    auto text = QLUTF8Text::toString (reinterpret_cast<const char*> (CFDataGetBytePtr (data)), (int) CFDataGetLength (data));
    CFRelease (data);
    return text;
}

std::unique_ptr<juce::MemoryBlock> propertyListToMemoryBlock (CFPropertyListRef value)
{
    CFDataRef data = propertyListToXmlData (value);
    if (data == nullptr)
        return nullptr;
    auto block = std::make_unique<juce::MemoryBlock> (CFDataGetBytePtr (data), (size_t) CFDataGetLength (data));
    CFRelease (data);
    return block;
}

CFPropertyListRef propertyListFromMemoryBlock (const juce::MemoryBlock& block)
{
    CFDataRef data = CFDataCreateWithBytesNoCopy (kCFAllocatorDefault, static_cast<const UInt8*> (block.getData()),
                                                  (CFIndex) block.getSize(), kCFAllocatorNull);
    CFStringRef error = nullptr;
    CFPropertyListRef value = CFPropertyListCreateFromXMLData (kCFAllocatorDefault, data,
                                                              kCFPropertyListMutableContainersAndLeaves, &error);
    if (error != nullptr)
        CFRelease (error);
    CFRelease (data);
    return value;
}
