#include "foundation/values/QLCFXmlForms.h"

#include "foundation/util/QLHelpers.h"
#include "foundation/values/QLCFAssert.h"
#include "foundation/values/QLCFConversionSupport.h"
#include "foundation/values/QLCFDate.h"
#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLCFNumber.h"
#include "foundation/values/QLCFString.h"
#include "platform/text/QLUTF8Text.h"

#include <cstring>
#include <string>
#include <vector>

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

/** The element form above written straight as text, as the framework writes those elements on
    one line without a header (XmlElement::toString): byte for byte the same, without building
    the tree of elements first. Texts and attribute values keep ASCII letters, digits and the
    framework's list of punctuation; '&', '"', '<' and '>' become entities and every other
    character a numeric reference, except that line breaks in texts stand as they are. */
class ElementTextWriter
{
public:
    explicit ElementTextWriter (bool plainTypeNames) : plain (plainTypeNames) {}

    void writeRecord (CFDictionaryRef dict, const juce::String& name, const char* type)
    {
        std::vector<const void*> keys, values;
        if (dict != nullptr)
        {
            keys.resize ((size_t) CFDictionaryGetCount (dict));
            values.resize (keys.size());
            CFDictionaryGetKeysAndValues (dict, keys.data(), values.data());
        }

        const auto start = open (name, type);
        bool any = false;
        for (size_t i = 0; i < keys.size(); ++i)
        {
            auto key = static_cast<CFStringRef> (keys[i]);
            if (key == nullptr || CFGetTypeID (key) != CFStringGetTypeID() || CFStringGetLength (key) <= 0)
                continue;
            const auto keyText = stringFromCFString (key);
            if (isSkippedKey (keyText))
                continue;
            any = writeValue (static_cast<CFTypeRef> (values[i]), keyText.removeCharacters (" "), start, any) || any;
        }
        close (name, start, any);
    }

    juce::String text() const { return QLUTF8Text::toString (out.data(), (int) out.size()); }

private:
    /** Writes the start of an element whose first child (if any) decides how it ends; the
        position where that start tag ends. */
    size_t open (const juce::String& name, const char* type)
    {
        out += '<';
        out.append (name.toRawUTF8(), name.getNumBytesAsUTF8());
        if (type != nullptr)
        {
            out += " type=\"";
            out += type;
            out += '"';
        }
        return out.size();
    }

    /** Ends an element opened at start: "/>" without children, else its closing tag after them. */
    void close (const juce::String& name, size_t start, bool hadChildren)
    {
        if (! hadChildren)
        {
            out += "/>";
            return;
        }
        out += "</";
        out.append (name.toRawUTF8(), name.getNumBytesAsUTF8());
        out += '>';
    }

    /** A child about to be written under the element opened at start: the first one ends its
        start tag (nothing was written since). */
    void beginChild (size_t start, bool any)
    {
        juce::ignoreUnused (start);
        jassert (any || out.size() == start);
        if (! any)
            out += '>';
    }

    void writeText (const juce::String& name, const char* type, const juce::String& text, size_t parent, bool any)
    {
        beginChild (parent, any);
        const auto start = open (name, type);
        if (text.isNotEmpty())
        {
            out += '>';
            escape (text);
        }
        close (name, start, text.isNotEmpty());
    }

    void escape (const juce::String& text)
    {
        for (auto t = text.getCharPointer();;)
        {
            const auto c = (juce::uint32) t.getAndAdvance();
            if (c == 0)
                return;
            if (isLegal (c) || c == '\n' || c == '\r')
            {
                out += (char) c;
                continue;
            }
            switch (c)
            {
                case '&': out += "&amp;"; break;
                case '"': out += "&quot;"; break;
                case '>': out += "&gt;"; break;
                case '<': out += "&lt;"; break;
                default:
                    out += "&#";
                    out += std::to_string (c);
                    out += ';';
                    break;
            }
        }
    }

    static bool isLegal (juce::uint32 c)
    {
        if (c >= 128)
            return false;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            return true;
        return c != 0 && std::strchr (" .,;:-()_+=?!$#@[]/|*%~{}'\\", (int) c) != nullptr;
    }

    /** True when a child was written under the element opened at parent. */
    bool writeValue (CFTypeRef value, const juce::String& name, size_t parent, bool any)
    {
        if (value == nullptr)
            return false;

        const CFTypeID kind = CFGetTypeID (value);
        if (kind == CFStringGetTypeID())
        {
            const auto text = stringFromCFString ((CFStringRef) value);
            if (text.isEmpty())
                return false;
            writeText (name, nullptr, qlcfconv::withoutDroppedControls (text), parent, any);
        }
        else if (kind == CFNumberGetTypeID())
        {
            const auto number = (CFNumberRef) value;
            const char* typeName = ! plain ? "NSNumber"
                                 : qlcfconv::isFloatKind (number) ? "real"
                                 : CFNumberGetType (number) == kCFNumberCharType ? "bool" : "integer";
            writeText (name, typeName, QLCFNumber::toString (number), parent, any);
        }
        else if (kind == CFBooleanGetTypeID())
        {
            const bool b = CFBooleanGetValue ((CFBooleanRef) value);
            writeText (name, plain ? "bool" : "NSNumber", plain ? (b ? "true" : "false") : (b ? "1" : "0"), parent, any);
        }
        else if (kind == CFDateGetTypeID())
        {
            writeText (name, plain ? "date" : "NSDate", QLCFDate ((CFDateRef) value).format (false), parent, any);
        }
        else if (kind == CFDataGetTypeID())
        {
            const CFIndex length = CFDataGetLength ((CFDataRef) value);
            if (length < 1)
                writeText (name, nullptr, {}, parent, any);
            else
                writeText (name, plain ? "blob" : "NSData", base64Encode (CFDataGetBytePtr ((CFDataRef) value), (size_t) length), parent, any);
        }
        else if (kind == CFNullGetTypeID())
        {
            writeText (name, plain ? "null" : "NSNull", {}, parent, any);
        }
        else if (kind == CFDictionaryGetTypeID())
        {
            beginChild (parent, any);
            writeRecord ((CFDictionaryRef) value, name, "dict");
        }
        else if (kind == CFArrayGetTypeID())
        {
            beginChild (parent, any);
            const auto start = open (name, plain ? "array" : "NSArray");
            bool items = false;
            const CFIndex count = CFArrayGetCount ((CFArrayRef) value);
            for (CFIndex i = 0; i < count; ++i)
            {
                CFTypeRef item = CFArrayGetValueAtIndex ((CFArrayRef) value, i);
                const bool isString = item != nullptr && CFGetTypeID (item) == CFStringGetTypeID();
                items = writeValue (item, isString ? "CHILD" : "children", start, items) || items;
            }
            close (name, start, items);
        }
        else
        {
            QL_DEBUG_ASSERT_FALSE;   // a URL or another kind that has no element form
            return false;
        }
        return true;
    }

    const bool plain;
    std::string out;
};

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
    ElementTextWriter writer (plainTypeNames);
    writer.writeRecord (dictionary, rootName, nullptr);
    return writer.text();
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
