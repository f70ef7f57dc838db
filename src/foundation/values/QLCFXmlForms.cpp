/*
 * Converts runtime records to and from XML elements, and property-list values to and from XML
 * bytes or text. Writing starts at elementFormOf, which decides the element for a value, and
 * continues in one of two outputs: elementFor builds a juce::XmlElement tree, ElementTextWriter
 * appends the text directly. Both walk records with forEachElementEntry and must follow the same
 * rules, since their results are meant to match. Reading goes through dictionaryFromXml, which
 * picks the runtime kind from the type attribute and accepts both the plain and the NS names. The
 * property-list functions at the end stand apart and share propertyListToXmlData for output.
 */
#include "foundation/values/QLCFXmlForms.h"

#include "foundation/util/QLHelpers.h"
#include "foundation/values/QLCFAssert.h"
#include "foundation/values/QLCFConversionSupport.h"
#include "foundation/values/QLCFDate.h"
#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLCFNumber.h"
#include "foundation/values/QLCFString.h"
#include "platform/text/QLUTF8Text.h"

#include <array>
#include <string>
#include <vector>

namespace
{
const char* const typeAttribute = "type";

bool isSkippedKey (const juce::String& key)
{
    return key == "ID3Tags" || key == "kAudioFilePropertyInfoDictionary" || key == "_Dirty";
}

/** Calls visit (name, value) for each entry of a record that has an element, in the record's
    order: text keys that are neither empty nor skipped, named without their spaces. */
template <typename Visit>
void forEachElementEntry (CFDictionaryRef dict, Visit&& visit)
{
    if (dict == nullptr)
        return;
    // Both arrays are sized by the entry count, as the runtime fills them without a bound. The
    // pointers are lent and stay valid while the record keeps its entries, so visit must not
    // release them.
    std::vector<const void*> keys ((size_t) CFDictionaryGetCount (dict)), values (keys.size());
    CFDictionaryGetKeysAndValues (dict, keys.data(), values.data());
    for (size_t i = 0; i < keys.size(); ++i)
    {
        const auto key = static_cast<CFStringRef> (keys[i]);
        if (key == nullptr || CFGetTypeID (key) != CFStringGetTypeID() || CFStringGetLength (key) <= 0)
            continue;
        const auto name = stringFromCFString (key);
        // The skip test sees the key with its spaces, which are removed only for the element name:
        // "Track ID" becomes "TrackID" and is read back under that name.
        if (! isSkippedKey (name))
            visit (name.removeCharacters (" "), static_cast<CFTypeRef> (values[i]));
    }
}

/** What a value's element is: none, a leaf with its type attribute (if any) and text, or a record
    or an array with its type attribute, whose children are its entries or items. */
struct ElementForm
{
    enum Kind { none, leaf, record, array };
    Kind kind = none;
    const char* type = nullptr;
    juce::String text;
};

// The type tests exclude one another, so their order does not affect the result. plain selects the
// short type names, otherwise the NS ones are used; dictionaryFromXml understands both sets.
ElementForm elementFormOf (CFTypeRef value, bool plain)
{
    if (value == nullptr)
        return {};

    const CFTypeID kind = CFGetTypeID (value);

    if (kind == CFStringGetTypeID())
    {
        const auto text = stringFromCFString ((CFStringRef) value);
        if (text.isEmpty())
            return {};
        return { ElementForm::leaf, nullptr, qlcfconv::withoutDroppedControls (text) };
    }
    if (kind == CFNumberGetTypeID())
    {
        const auto number = (CFNumberRef) value;
        // Under "NSNumber" the kind is lost and the reader goes by the text alone, whereas the
        // plain names keep floating-point apart from whole numbers: a double 1 is written "1" and
        // comes back as a double only as "real".
        const char* typeName = ! plain ? "NSNumber"
                             : qlcfconv::isFloatKind (number) ? "real"
                             : CFNumberGetType (number) == kCFNumberCharType ? "bool" : "integer";
        return { ElementForm::leaf, typeName, QLCFNumber::toString (number) };
    }
    if (kind == CFBooleanGetTypeID())
    {
        const bool b = CFBooleanGetValue ((CFBooleanRef) value);
        return plain ? ElementForm { ElementForm::leaf, "bool", b ? "true" : "false" }
                     : ElementForm { ElementForm::leaf, "NSNumber", b ? "1" : "0" };
    }
    if (kind == CFDateGetTypeID())
        return { ElementForm::leaf, plain ? "date" : "NSDate", QLCFDate ((CFDateRef) value).format (false) };
    if (kind == CFDataGetTypeID())
    {
        const CFIndex length = CFDataGetLength ((CFDataRef) value);
        if (length < 1)
            return { ElementForm::leaf, nullptr, {} };
        return { ElementForm::leaf, plain ? "blob" : "NSData", base64Encode (CFDataGetBytePtr ((CFDataRef) value), (size_t) length) };
    }
    if (kind == CFNullGetTypeID())
        return { ElementForm::leaf, plain ? "null" : "NSNull", {} };
    if (kind == CFDictionaryGetTypeID())
        return { ElementForm::record, "dict", {} };
    if (kind == CFArrayGetTypeID())
        return { ElementForm::array, plain ? "array" : "NSArray", {} };

    QL_DEBUG_ASSERT_FALSE;   // a URL or another kind that has no element form
    return {};
}

/** An array item's element name: "CHILD" for a text, "children" for anything else. */
const char* arrayItemName (CFTypeRef item)
{
    return item != nullptr && CFGetTypeID (item) == CFStringGetTypeID() ? "CHILD" : "children";
}

// Declared ahead because records and their entries recurse through each other: elementFor calls
// addRecordChildren, which calls it again for each entry.
std::unique_ptr<juce::XmlElement> elementFor (CFTypeRef value, const juce::String& name, bool plain);

void addRecordChildren (juce::XmlElement& element, CFDictionaryRef dict, bool plain)
{
    forEachElementEntry (dict, [&] (const juce::String& name, CFTypeRef value)
    {
        if (auto child = elementFor (value, name, plain))
            element.addChildElement (child.release());
    });
}

std::unique_ptr<juce::XmlElement> elementFor (CFTypeRef value, const juce::String& name, bool plain)
{
    const auto form = elementFormOf (value, plain);
    if (form.kind == ElementForm::none)
        return nullptr;

    auto element = std::make_unique<juce::XmlElement> (name);
    if (form.type != nullptr)
        element->setAttribute (typeAttribute, form.type);

    if (form.kind == ElementForm::leaf && form.text.isNotEmpty())
    {
        element->addTextElement (form.text);
    }
    else if (form.kind == ElementForm::record)
    {
        addRecordChildren (*element, (CFDictionaryRef) value, plain);
    }
    else if (form.kind == ElementForm::array)
    {
        const CFIndex count = CFArrayGetCount ((CFArrayRef) value);
        for (CFIndex i = 0; i < count; ++i)
        {
            CFTypeRef item = CFArrayGetValueAtIndex ((CFArrayRef) value, i);
            if (auto child = elementFor (item, arrayItemName (item), plain))
                element->addChildElement (child.release());
        }
    }
    return element;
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

    /** The root element: a record's entries under name, with no type attribute. */
    void writeRoot (CFDictionaryRef dict, const juce::String& name)
    {
        // The start tag stays open while writeEntries runs as an argument of close, so the
        // children land between the two tags. When no entry is written, the false result makes
        // close end the tag with "/>".
        open (name, nullptr);
        close (name, writeEntries (dict));
    }

    juce::String text() const { return QLUTF8Text::toString (out.data(), (int) out.size()); }

private:
    /** A start tag, left open for what follows it. */
    void open (const juce::String& name, const char* type)
    {
        out += '<';
        out.append (name.toRawUTF8(), name.getNumBytesAsUTF8());
        if (type != nullptr)
        {
            out += " type=\"";
            out += type;
            out += '"';
        }
    }

    /** Content follows the open start tag: the first ends it. */
    void contentFollows (bool& any)
    {
        // The flag belongs to the element being filled: the first child or text writes '>', later
        // ones find it true and add nothing.
        if (! any)
            out += '>';
        any = true;
    }

    /** Ends the open element: "/>" without content, else its closing tag after it. */
    void close (const juce::String& name, bool hadContent)
    {
        if (! hadContent)
        {
            out += "/>";
            return;
        }
        out += "</";
        out.append (name.toRawUTF8(), name.getNumBytesAsUTF8());
        out += '>';
    }

    /** A record's entries as the children of the open element; whether any was written. */
    bool writeEntries (CFDictionaryRef dict)
    {
        bool any = false;
        forEachElementEntry (dict, [&] (const juce::String& name, CFTypeRef value) { writeChild (value, name, any); });
        return any;
    }

    /** The value's element as the next child of the open element (any: one came before it). */
    void writeChild (CFTypeRef value, const juce::String& name, bool& any)
    {
        const auto form = elementFormOf (value, plain);
        // This return must come before contentFollows: a record whose values all lack an element
        // then keeps its flag false and ends as "/>", like a tree element without children.
        if (form.kind == ElementForm::none)
            return;

        // any is the parent's flag and content, below, this element's own; the parent's start tag
        // has to end before this one is opened.
        contentFollows (any);
        open (name, form.type);
        bool content = false;
        if (form.kind == ElementForm::leaf && form.text.isNotEmpty())
        {
            contentFollows (content);
            escape (form.text);
        }
        else if (form.kind == ElementForm::record)
        {
            content = writeEntries ((CFDictionaryRef) value);
        }
        else if (form.kind == ElementForm::array)
        {
            const CFIndex count = CFArrayGetCount ((CFArrayRef) value);
            for (CFIndex i = 0; i < count; ++i)
            {
                CFTypeRef item = CFArrayGetValueAtIndex ((CFArrayRef) value, i);
                writeChild (item, arrayItemName (item), content);
            }
        }
        close (name, content);
    }

    void escape (const juce::String& text)
    {
        for (auto t = text.getCharPointer();;)
        {
            // Reads whole code points, so a character outside ASCII gives one reference: 'é' is
            // 233 and is written as the numeric reference 233. The terminating zero ends the loop.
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

    /** The characters the framework writes as they are. */
    static bool isLegal (juce::uint32 c)
    {
        static const auto legal = []
        {
            std::array<bool, 128> table {};
            for (int ch = 0; ch < 128; ++ch)
                table[(size_t) ch] = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
            for (const char* p = " .,;:-()_+=?!$#@[]/|*%~{}'\\"; *p != 0; ++p)
                table[(size_t) (unsigned char) *p] = true;
            return table;
        }();
        // The size test comes first, as it keeps larger code points from indexing past the table.
        return c < legal.size() && legal[c];
    }

    const bool plain;
    std::string out;
};

// value must point to an object of the C type that type names; the runtime copies it, so the
// address of a local will do.
CFNumberRef numberOf (CFNumberType type, const void* value)
{
    return CFNumberCreate (kCFAllocatorDefault, type, value);
}

// Takes over the caller's reference to value: the record retains its own on insertion, so this one
// is released. A null value adds no entry, and a key that is already there gets the new value.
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
    // These callbacks copy string keys and retain values, which lets setOwned release both right
    // after insertion; capacity 0 sets no limit.
    return CFDictionaryCreateMutable (kCFAllocatorDefault, 0, &kCFCopyStringDictionaryKeyCallBacks,
                                      &kCFTypeDictionaryValueCallBacks);
}
}

//==============================================================================
CFMutableDictionaryRef dictionaryFromXml (const juce::XmlElement* element)
{
    // The caller must release the result, which is an empty record, not null, for a null element.
    CFMutableDictionaryRef dict = newRecord();
    if (element == nullptr)
        return dict;

    for (auto* child : element->getChildIterator())
    {
        // The tag name becomes the key and the type attribute picks the branch. A type that
        // matches none of them adds no entry; of two children with the same name, the later one
        // that yields a value wins.
        const auto key = child->getTagName();
        const auto type = child->getStringAttribute (typeAttribute);

        if (type == "array" || type == "NSArray")
        {
            CFMutableArrayRef array = CFArrayCreateMutable (kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
            auto* first = child->getFirstChildElement();
            // The first child decides for the whole array whether items are read as records or
            // texts; an element without children gives an empty array.
            const bool ofRecords = first != nullptr && first->hasTagName ("children");
            for (auto* item : child->getChildIterator())
            {
                if (ofRecords)
                {
                    CFMutableDictionaryRef record = dictionaryFromXml (item);
                    CFArrayAppendValue (array, record);
                    // The array has retained the record, so the reference from the recursive call
                    // is given up.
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
            // setOwned releases what it is given, so the shared kCFNull is retained first to
            // balance that.
            setOwned (dict, key, CFRetain (kCFNull));
        }
        else if (type == "integer" || type == "NSNumber" || type == "real")
        {
            const auto text = child->getAllSubText();
            // Text without a point becomes a long long, so that large whole numbers keep their
            // digits. "2.5" under "NSNumber" becomes a double, and "3" does too when the type is
            // "real".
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
            // "true" and "1" give 1; "false", "0", "2" and empty text give 0. The digit forms
            // matter because a char-kind number is also written as "bool", with its digits as
            // text.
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
            // Only the first ten characters count for this key: a text of the form
            // YYYY-MM-DDThh:mm:ss is cut to YYYY-MM-DD, which drops the time of day.
            if (key == "ReleaseDate")
                text = text.substring (0, 10);
            const auto date = QLCFDate::parse (text);
            // An unreadable date keeps its key, with kCFNull as the value. The retain pairs with
            // the release in setOwned.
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
    auto element = std::make_unique<juce::XmlElement> (rootName);
    // Going straight to the children leaves the root without a type attribute. An empty wrapper
    // gives a root without children, where toXmlString gives empty text.
    addRecordChildren (*element, dictionary, plainTypeNames);
    return element;
}

juce::String QLCFDictionary::toXmlString (const juce::String& rootName, bool plainTypeNames) const
{
    if (dictionary == nullptr)
        return {};
    ElementTextWriter writer (plainTypeNames);
    writer.writeRoot (dictionary, rootName);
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
        // kCFNull has no property-list form, so entries holding it are taken out of a copy and the
        // caller's record stays unchanged. The copy is shallow: nested containers are shared with
        // value and must not be altered here.
        CFMutableDictionaryRef copy = CFDictionaryCreateMutableCopy (kCFAllocatorDefault, 0, (CFDictionaryRef) value);
        const CFIndex count = CFDictionaryGetCount (copy);
        std::vector<const void*> keys ((size_t) count), values ((size_t) count);
        CFDictionaryGetKeysAndValues (copy, keys.data(), values.data());
        // Keys and values were gathered beforehand, so removing entries does not disturb the walk;
        // comparing pointers is enough because kCFNull is a single shared object.
        for (CFIndex i = 0; i < count; ++i)
            if (values[(size_t) i] == kCFNull)
                CFDictionaryRemoveValue (copy, keys[(size_t) i]);

        CFDataRef data = CFPropertyListCreateXMLData (kCFAllocatorDefault, copy);
        QL_DEBUG_ASSERT (data != nullptr);
        CFRelease (copy);
        return data;
    }

    // Reached by an invalid value that is not a filled dictionary; the result may be null, which
    // both callers test for.
    return CFPropertyListCreateXMLData (kCFAllocatorDefault, value);
}

juce::String propertyListToString (CFPropertyListRef value)
{
    CFDataRef data = propertyListToXmlData (value);
    if (data == nullptr)
        return {};
    // The bytes belong to data, so the text must be made before the release.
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
    // data only refers to the block's bytes, and kCFAllocatorNull keeps the runtime from freeing
    // them. It must not outlive block, and is released before the return.
    CFDataRef data = CFDataCreateWithBytesNoCopy (kCFAllocatorDefault, static_cast<const UInt8*> (block.getData()),
                                                  (CFIndex) block.getSize(), kCFAllocatorNull);
    CFStringRef error = nullptr;
    CFPropertyListRef value = CFPropertyListCreateFromXMLData (kCFAllocatorDefault, data,
                                                              kCFPropertyListMutableContainersAndLeaves, &error);
    // The error text is released unread, since a null value already tells the caller that parsing
    // failed.
    if (error != nullptr)
        CFRelease (error);
    CFRelease (data);
    return value;
}
