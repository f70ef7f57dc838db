/*
 * Holds an XMP packet as a libxml2 tree and edits, queries and serialises its properties. XmpMeta
 * owns an Impl, which owns the document and keeps a pointer to the rdf:RDF element inside it;
 * parsing replaces both together. Setters and getters look through the rdf:Description elements,
 * where a property may be an attribute or a child element, and new properties go into the first of
 * them. Failures in parsing, names or array shape are thrown as XmpError, while getters report an
 * absent property through their return value.
 */
#include "platform/xmp/XmpMeta.h"

#include "platform/xml/QLOutsideXml.h"
#include "platform/xml/QLXmlSource.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <limits>
#include <vector>

namespace xmp
{
namespace
{
std::atomic<int> startCount { 0 };

const xmlChar* X (const char* s)  { return reinterpret_cast<const xmlChar*> (s); }

// Compares the namespace URI and not the prefix, so a packet that binds an unusual prefix to the
// same URI still matches. An element without a namespace never does.
bool isElement (xmlNodePtr node, const char* uri, const char* localName)
{
    return node != nullptr && node->type == XML_ELEMENT_NODE
        && node->ns != nullptr && xmlStrcmp (node->ns->href, X (uri)) == 0
        && xmlStrcmp (node->name, X (localName)) == 0;
}

// Searches depth first through the node, its following siblings and their descendants, and returns
// the first match. The recursion is bounded by the nesting limit that QLOutsideXml::read has
// already applied.
xmlNodePtr findRdf (xmlNodePtr node)
{
    for (; node != nullptr; node = node->next)
    {
        if (isElement (node, ns::rdf, "RDF"))
            return node;
        if (node->type == XML_ELEMENT_NODE)
            if (auto found = findRdf (node->children))
                return found;
    }
    return nullptr;
}

// The result is a snapshot, so a caller may unlink and free a child while looping over it. A null
// parent gives an empty list.
std::vector<xmlNodePtr> elementChildren (xmlNodePtr parent)
{
    std::vector<xmlNodePtr> result;
    for (auto child = parent != nullptr ? parent->children : nullptr; child != nullptr; child = child->next)
        if (child->type == XML_ELEMENT_NODE)
            result.push_back (child);
    return result;
}

/** Never expanded, and bounded: a property's text comes from the file. */
std::string textOf (xmlNodePtr node)
{
    // A UTF-8 character takes at most four bytes, so 4 * 65536 = 262144 bytes always leaves room
    // for the full number of characters that QLXmlSource::bounded keeps.
    return QLOutsideXml::textOf (node, 4 * (size_t) QLXmlSource::maxTextLength);
}

/** The rdf:Seq, rdf:Bag or rdf:Alt inside a property element, or null for a simple property. */
xmlNodePtr arrayOf (xmlNodePtr property)
{
    for (auto child : elementChildren (property))
        if (isElement (child, ns::rdf, "Seq") || isElement (child, ns::rdf, "Bag") || isElement (child, ns::rdf, "Alt"))
            return child;
    return nullptr;
}

// A null array gives an empty list, which countArrayItems and getArrayItem rely on for a property
// that is not an array.
std::vector<xmlNodePtr> arrayItems (xmlNodePtr array)
{
    std::vector<xmlNodePtr> items;
    for (auto child : elementChildren (array))
        if (isElement (child, ns::rdf, "li"))
            items.push_back (child);
    return items;
}

std::string langOf (xmlNodePtr node)
{
    std::string lang;
    // xmlNodeGetLang also looks at the ancestors, so an item without its own xml:lang reports an
    // inherited one. The string it returns is a copy that must be freed with xmlFree.
    if (auto l = xmlNodeGetLang (node))
    {
        lang = reinterpret_cast<const char*> (l);
        xmlFree (l);
    }
    return lang;
}
}

XmpDateTime XmpDateTime::now()
{
    const std::time_t t = std::time (nullptr);
    std::tm local {};
    localtime_r (&t, &local);

    XmpDateTime d;
    // struct tm counts years from 1900 and months from 0.
    d.year = local.tm_year + 1900;
    d.month = local.tm_mon + 1;
    d.day = local.tm_mday;
    d.hour = local.tm_hour;
    d.minute = local.tm_min;
    d.second = local.tm_sec;

    // tm_gmtoff is in seconds, positive east of UTC. An offset of -12600 gives tzSign -1 and
    // magnitude 12600, hence 3 hours and (12600 % 3600) / 60 = 30 minutes.
    const long offset = local.tm_gmtoff;
    d.tzSign = offset > 0 ? 1 : (offset < 0 ? -1 : 0);
    const long magnitude = offset < 0 ? -offset : offset;
    d.tzHour = (int) (magnitude / 3600);
    d.tzMinute = (int) ((magnitude % 3600) / 60);
    return d;
}

std::string XmpDateTime::toIso8601() const
{
    char text[64];
    int n = std::snprintf (text, sizeof (text), "%04d-%02d-%02dT%02d:%02d:%02d",
                           year, month, day, hour, minute, second);
    // n is the length already written, so the zone is appended in place: "Z" for a zero sign,
    // otherwise a form such as "-03:30".
    if (tzSign == 0)
        std::snprintf (text + n, sizeof (text) - (size_t) n, "Z");
    else
        std::snprintf (text + n, sizeof (text) - (size_t) n, "%c%02d:%02d", tzSign < 0 ? '-' : '+', tzHour, tzMinute);
    return text;
}

bool initialize()
{
    // fetch_add returns the count before the increment, so only the call that raises it from 0
    // starts the parser. terminate lowers the count but does not shut libxml2 down.
    if (startCount.fetch_add (1) == 0)
        xmlInitParser();
    return true;
}

void terminate()
{
    if (startCount.load() > 0)
        --startCount;
}

int initializeCount()
{
    return startCount.load();
}

// Returns an empty string for an unknown URI; namespaceFor turns that into an error.
std::string prefixForNamespace (const std::string& uri)
{
    static const std::pair<const char*, const char*> known[] = {
        { ns::xmp, "xmp" }, { ns::dc, "dc" }, { ns::xmpDM, "xmpDM" }, { ns::rdf, "rdf" }, { ns::x, "x" },
    };
    for (auto& k : known)
        if (uri == k.first)
            return k.second;
    return {};
}

//==============================================================================
struct XmpMeta::Impl
{
    xmlDocPtr doc = nullptr;
    // Points into doc and is not owned: it goes with the document, so the two must always be
    // replaced together.
    xmlNodePtr rdf = nullptr;

    Impl()  { reset(); }
    ~Impl() { if (doc != nullptr) xmlFreeDoc (doc); }

    // Builds the empty packet, x:xmpmeta with rdf:RDF inside. Each element is created first and
    // given its namespace afterwards, because the declaration has to hang on an existing node.
    void reset()
    {
        if (doc != nullptr)
            xmlFreeDoc (doc);
        doc = xmlNewDoc (X ("1.0"));
        auto root = xmlNewNode (nullptr, X ("xmpmeta"));
        xmlSetNs (root, xmlNewNs (root, X (ns::x), X ("x")));
        xmlDocSetRootElement (doc, root);
        rdf = xmlNewChild (root, nullptr, X ("RDF"), nullptr);
        xmlSetNs (rdf, xmlNewNs (rdf, X (ns::rdf), X ("rdf")));
    }

    std::vector<xmlNodePtr> descriptions() const
    {
        std::vector<xmlNodePtr> result;
        for (auto child : elementChildren (rdf))
            if (isElement (child, ns::rdf, "Description"))
                result.push_back (child);
        return result;
    }

    // Creates an rdf:Description with an empty rdf:about when the packet has none, so writers
    // always have a place to add a property.
    xmlNodePtr firstDescription()
    {
        auto all = descriptions();
        if (! all.empty())
            return all.front();

        auto desc = xmlNewChild (rdf, xmlSearchNsByHref (doc, rdf, X (ns::rdf)), X ("Description"), nullptr);
        xmlSetNsProp (desc, xmlSearchNsByHref (doc, rdf, X (ns::rdf)), X ("about"), X (""));
        return desc;
    }

    // Looks for a declaration on scope and its ancestors first, which reuses the packet's own
    // prefix. Only when there is none is the URI declared on scope under its registered prefix,
    // and a URI without one throws.
    xmlNsPtr namespaceFor (xmlNodePtr scope, const char* uri)
    {
        if (auto existing = xmlSearchNsByHref (doc, scope, X (uri)))
            return existing;

        auto prefix = prefixForNamespace (uri);
        if (prefix.empty())
            throw XmpError (badSchema, "Unregistered schema namespace URI");
        return xmlNewNs (scope, X (uri), X (prefix.c_str()));
    }

    /** The element form of a property, or null; attribute-form properties are turned into elements first. */
    xmlNodePtr findElement (const char* uri, const char* name)
    {
        for (auto desc : descriptions())
        {
            if (auto attr = xmlHasNsProp (desc, X (name), X (uri)))
            {
                // The value must be read before xmlRemoveProp, which frees the attribute together
                // with its text.
                auto value = textOf (reinterpret_cast<xmlNodePtr> (attr));
                xmlRemoveProp (attr);
                auto element = xmlNewTextChild (desc, namespaceFor (desc, uri), X (name), X (value.c_str()));
                return element;
            }
            for (auto child : elementChildren (desc))
                if (isElement (child, uri, name))
                    return child;
        }
        return nullptr;
    }

    // The reading twin of findElement: it leaves the tree alone. An attribute comes back cast to
    // xmlNode, since both structures begin with the same fields; callers must test the type before
    // treating the result as an element.
    xmlNodePtr findElementConst (const char* uri, const char* name, std::string* attributeValue) const
    {
        for (auto desc : descriptions())
        {
            if (auto attr = xmlHasNsProp (desc, X (name), X (uri)))
            {
                if (attributeValue != nullptr)
                    *attributeValue = textOf (reinterpret_cast<xmlNodePtr> (attr));
                return reinterpret_cast<xmlNodePtr> (attr);
            }
            for (auto child : elementChildren (desc))
                if (isElement (child, uri, name))
                    return child;
        }
        return nullptr;
    }

    void removeAll (const char* uri, const char* name)
    {
        for (auto desc : descriptions())
        {
            while (auto attr = xmlHasNsProp (desc, X (name), X (uri)))
                xmlRemoveProp (attr);
            for (auto child : elementChildren (desc))
                if (isElement (child, uri, name))
                {
                    // xmlFreeNode does not detach the node, so without the unlink its parent and
                    // siblings would keep pointers to freed memory.
                    xmlUnlinkNode (child);
                    xmlFreeNode (child);
                }
        }
    }

    xmlNodePtr newProperty (const char* uri, const char* name)
    {
        auto desc = firstDescription();
        return xmlNewChild (desc, namespaceFor (desc, uri), X (name), nullptr);
    }

    xmlNodePtr newArray (xmlNodePtr property, const char* form)
    {
        return xmlNewChild (property, namespaceFor (property, ns::rdf), X (form), nullptr);
    }

    xmlNodePtr newItem (xmlNodePtr array, const std::string& value)
    {
        // xmlNewTextChild takes the value as raw text and escapes it on output, whereas
        // xmlNewChild would read an '&' in it as the start of an entity reference.
        return xmlNewTextChild (array, namespaceFor (array, ns::rdf), X ("li"), X (value.c_str()));
    }
};

XmpMeta::XmpMeta() : impl (new Impl()) {}
XmpMeta::~XmpMeta() { delete impl; }

static void checkName (const char* schemaNS, const char* name)
{
    if (schemaNS == nullptr || *schemaNS == 0)
        throw XmpError (badSchema, "Empty schema namespace URI");
    if (name == nullptr || *name == 0)
        throw XmpError (badXPath, "Empty property name");
}

// Throws before touching impl, so a failed parse leaves the previous packet in place.
void XmpMeta::parseFromBuffer (const char* data, size_t size)
{
    if (data == nullptr || size == 0)
        throw XmpError (badParam, "Empty packet");

    // Packets come from files we did not write.
    if (size > (size_t) std::numeric_limits<int>::max())
        throw XmpError (badXML, "XML parsing failure: the packet is too large");
    std::string why;
    auto doc = QLOutsideXml::read (data, (int) size, nullptr, XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING, why);
    if (doc == nullptr)
        throw XmpError (badXML, "XML parsing failure: " + why);

    auto rdf = findRdf (xmlDocGetRootElement (doc));
    if (rdf == nullptr)
    {
        // The tree is not yet handed to impl, so it has to be freed here before the throw.
        xmlFreeDoc (doc);
        throw XmpError (badRDF, "Missing rdf:RDF element");
    }

    auto root = xmlDocGetRootElement (doc);
    if (! isElement (root, ns::x, "xmpmeta"))
    {
        // A bare rdf:RDF packet (or one nested in other XML) is re-homed under a fresh x:xmpmeta.
        xmlUnlinkNode (rdf);
        auto meta = xmlNewNode (nullptr, X ("xmpmeta"));
        xmlSetNs (meta, xmlNewNs (meta, X (ns::x), X ("x")));
        // Null when rdf:RDF was itself the root, because the unlink above already took it out;
        // otherwise the element that used to surround it.
        auto old = xmlDocSetRootElement (doc, meta);
        xmlAddChild (meta, rdf);
        // The moved subtree may still refer to namespace declarations held by its former
        // ancestors. They are redeclared under meta here, which must happen before old is freed.
        xmlReconciliateNs (doc, meta);
        if (old != nullptr)
            xmlFreeNode (old);
    }

    if (impl->doc != nullptr)
        xmlFreeDoc (impl->doc);
    impl->doc = doc;
    impl->rdf = rdf;
}

void XmpMeta::setProperty (const char* schemaNS, const char* name, const std::string& value)
{
    checkName (schemaNS, name);
    // Removing first means an earlier value is replaced whatever its form, attribute, simple
    // element or array, and no second copy is left beside the new one.
    impl->removeAll (schemaNS, name);
    auto desc = impl->firstDescription();
    xmlNewTextChild (desc, impl->namespaceFor (desc, schemaNS), X (name), X (value.c_str()));
}

void XmpMeta::setPropertyFloat (const char* schemaNS, const char* name, double value)
{
    char text[64];
    // "%f" writes six decimals, so 0.5 is stored as "0.500000".
    std::snprintf (text, sizeof (text), "%f", value);
    setProperty (schemaNS, name, text);
}

void XmpMeta::setPropertyDate (const char* schemaNS, const char* name, const XmpDateTime& value)
{
    setProperty (schemaNS, name, value.toIso8601());
}

void XmpMeta::setLocalizedText (const char* schemaNS, const char* name, const char* /*genericLang*/,
                                const char* specificLang, const std::string& value)
{
    checkName (schemaNS, name);
    // A null or empty language means the default item alone is written.
    const std::string specific = specificLang != nullptr && *specificLang != 0 ? specificLang : "x-default";

    auto property = impl->findElement (schemaNS, name);
    xmlNodePtr alt = property != nullptr ? arrayOf (property) : nullptr;

    // A property that is no rdf:Alt, such as plain text or an rdf:Bag, is dropped with its content
    // and rebuilt as an empty alternative.
    if (alt == nullptr || ! isElement (alt, ns::rdf, "Alt"))
    {
        impl->removeAll (schemaNS, name);
        property = impl->newProperty (schemaNS, name);
        alt = impl->newArray (property, "Alt");
    }

    // The default item always follows the newest text, so readers that ignore languages see it too.
    auto setItem = [&] (const std::string& lang)
    {
        for (auto item : arrayItems (alt))
            if (langOf (item) == lang)
            {
                // Cleared and refilled in two steps because xmlNodeSetContent would parse entity
                // references in the value, while xmlNodeAddContent takes "A & B" as it stands.
                xmlNodeSetContent (item, nullptr);
                xmlNodeAddContent (item, X (value.c_str()));
                return;
            }
        auto item = impl->newItem (alt, value);
        xmlNodeSetLang (item, X (lang.c_str()));
        // newItem appends at the end, so a new default item is moved to the front of the list.
        // When it is the only child it is already there, and moving it would leave no sibling to
        // insert before.
        if (lang == "x-default" && alt->children != item)
        {
            xmlUnlinkNode (item);
            xmlAddPrevSibling (alt->children, item);
        }
    };

    // With specificLang "fr-FR" both the default and the "fr-FR" item end up holding the value;
    // items in other languages keep theirs.
    setItem ("x-default");
    if (specific != "x-default")
        setItem (specific);
}

void XmpMeta::deleteProperty (const char* schemaNS, const char* name)
{
    checkName (schemaNS, name);
    impl->removeAll (schemaNS, name);
}

// arrayOptions matters only when the array is created; an existing one keeps its form. If both
// flags are given, arrayAlternate wins over arrayOrdered, and with neither the form is rdf:Bag.
void XmpMeta::appendArrayItem (const char* schemaNS, const char* arrayName, int arrayOptions, const std::string& value)
{
    checkName (schemaNS, arrayName);
    auto property = impl->findElement (schemaNS, arrayName);
    xmlNodePtr array = nullptr;

    if (property != nullptr)
    {
        array = arrayOf (property);
        if (array == nullptr)
            throw XmpError (badXPath, "The named property is not an array");
    }
    else
    {
        const char* form = (arrayOptions & arrayAlternate) != 0 ? "Alt"
                         : (arrayOptions & arrayOrdered) != 0   ? "Seq" : "Bag";
        property = impl->newProperty (schemaNS, arrayName);
        array = impl->newArray (property, form);
    }

    impl->newItem (array, value);
}

bool XmpMeta::getProperty (const char* schemaNS, const char* name, std::string& value) const
{
    std::string attributeValue;
    auto node = impl->findElementConst (schemaNS, name, &attributeValue);
    if (node == nullptr)
        return false;
    if (node->type == XML_ATTRIBUTE_NODE)
    {
        value = attributeValue;
        return true;
    }
    // An array is reported as false and not as joined text; value is then left untouched.
    if (arrayOf (node) != nullptr)
        return false;
    value = textOf (node);
    return true;
}

// The language must match exactly, and there is no fallback to "x-default": a caller that wants
// the default text asks for it.
bool XmpMeta::getLocalizedText (const char* schemaNS, const char* name, const char* lang, std::string& value) const
{
    auto node = impl->findElementConst (schemaNS, name, nullptr);
    if (node == nullptr || node->type != XML_ELEMENT_NODE)
        return false;
    auto alt = arrayOf (node);
    if (alt == nullptr)
        return false;
    for (auto item : arrayItems (alt))
        if (langOf (item) == lang)
        {
            value = textOf (item);
            return true;
        }
    return false;
}

int XmpMeta::countArrayItems (const char* schemaNS, const char* arrayName) const
{
    auto node = impl->findElementConst (schemaNS, arrayName, nullptr);
    if (node == nullptr || node->type != XML_ELEMENT_NODE)
        return 0;
    return (int) arrayItems (arrayOf (node)).size();
}

bool XmpMeta::getArrayItem (const char* schemaNS, const char* arrayName, int index, std::string& value) const
{
    auto node = impl->findElementConst (schemaNS, arrayName, nullptr);
    if (node == nullptr || node->type != XML_ELEMENT_NODE)
        return false;
    auto items = arrayItems (arrayOf (node));
    // Indexes start at 1: with three items, 1 to 3 are accepted and 3 reads items[2]. Zero and
    // negative values are turned away before the cast to size_t could wrap them.
    if (index < 1 || index > (int) items.size())
        return false;
    value = textOf (items[(size_t) index - 1]);
    return true;
}

std::string XmpMeta::serializeToBuffer() const
{
    // The header's begin attribute holds U+FEFF, which tells readers the packet's encoding.
    std::string out = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";

    auto buffer = xmlBufferCreate();
    // Dumps from the root element and not the document, so no XML declaration lands inside the
    // packet wrapper.
    xmlNodeDump (buffer, impl->doc, xmlDocGetRootElement (impl->doc), 0, 1);
    out.append (reinterpret_cast<const char*> (xmlBufferContent (buffer)), (size_t) xmlBufferLength (buffer));
    xmlBufferFree (buffer);
    out += "\n";

    // Room to grow in place: 20 lines of 100 spaces, the usual 2 KB of padding.
    const std::string line (99, ' ');
    for (int i = 0; i < 20; ++i)
        out += line + "\n";

    out += "<?xpacket end=\"w\"?>";
    return out;
}
}
