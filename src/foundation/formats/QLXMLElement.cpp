/*
 * Queries, edits and serialises elements of a libxml2 tree through thin wrappers around its nodes.
 * The select and find methods all end in xpath(), which evaluates one expression with this element
 * as its context node and wraps the matching elements. Edits change the tree directly, so other
 * wrappers of the same nodes see them at once. Element text is escaped before it reaches libxml2,
 * while attribute values are passed raw.
 */
#include "foundation/formats/QLXMLElement.h"

#include "foundation/text/QLUTF8Text.h"

#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <libxml/entities.h>
#include <libxml/globals.h>

namespace
{
// The pointer belongs to the string, so it may be used only while that string lives; a temporary
// lasts until the end of the full call it is passed to.
const xmlChar* X (const juce::String& s)  { return reinterpret_cast<const xmlChar*> (s.toRawUTF8()); }

/** The text with markup characters escaped for the node's document; never null. */
juce::String escaped (xmlNode* node, const juce::String& text)
{
    auto encoded = xmlEncodeEntitiesReentrant (node != nullptr ? node->doc : nullptr, X (text));
    if (encoded == nullptr)
        return {};
    juce::String result = QLUTF8Text::toString (reinterpret_cast<const char*> (encoded));
    xmlFree (encoded);
    return result;
}
}

QLXMLElement::QLXMLElement (const juce::String& name)
    : QLXMLNode (xmlNewNode (nullptr, X (name)))
{
}

juce::String QLXMLElement::toString() const
{
    // The first call sets the default for threads started later, the second line the current
    // thread's own value. Both stay set after this method returns.
    xmlThrDefIndentTreeOutput (1);
    xmlIndentTreeOutput = 1;

    auto buffer = xmlAllocOutputBuffer (nullptr);
    if (buffer == nullptr)
        return {};
    xmlNodeDumpOutput (buffer, node->doc, node, 0, 1, "UTF-8");
    xmlOutputBufferFlush (buffer);

    const auto* content = xmlOutputBufferGetContent (buffer);
    const auto size = xmlOutputBufferGetSize (buffer);
    // The content lies inside the buffer, so the text is copied out before the close frees it.
    juce::String text = content != nullptr ? QLUTF8Text::toString (reinterpret_cast<const char*> (content), (int) size) : juce::String();
    xmlOutputBufferClose (buffer);
    return text;
}

QLXMLElementArrayPtr QLXMLElement::xpath (const juce::String& expression, const juce::StringArray& namespaces)
{
    if (node == nullptr || expression.toRawUTF8() == nullptr)
        return {};

    xpathContext = xmlXPathNewContext (node->doc);
    if (xpathContext == nullptr)
        return {};
    xpathContext->node = node;

    // Every return after the context is created must go through this, or the context leaks and the
    // member keeps a stale pointer.
    auto finish = [this]
    {
        xmlXPathFreeContext (xpathContext);
        xpathContext = nullptr;
    };

    for (auto& entry : namespaces)
    {
        if (! entry.containsChar (':'))
            continue;
        const auto prefix = entry.upToFirstOccurrenceOf (":", false, false);
        if (xmlXPathRegisterNs (xpathContext, X (prefix), X (juce::String())) != 0)
        {
            finish();
            return {};
        }
    }

    auto result = xmlXPathEvalExpression (X (expression), xpathContext);
    if (result == nullptr)
    {
        finish();
        return {};
    }

    // Matches that are not elements, such as attributes or text, are dropped. An expression that
    // yields a number, such as "count(item)", gives an empty array, not null.
    auto elements = boost::make_shared<QLXMLElementArray>();
    if (result->type == XPATH_NODESET && result->nodesetval != nullptr)
        for (int i = 0; i < result->nodesetval->nodeNr; ++i)
            if (auto found = result->nodesetval->nodeTab[i]; found != nullptr && found->type == XML_ELEMENT_NODE)
                elements->add (boost::make_shared<QLXMLElement> (found));

    // This frees the result set but not the elements in it, which belong to the tree, so the
    // wrappers stay usable.
    xmlXPathFreeObject (result);
    finish();
    return elements;
}

QLXMLElementArrayPtr QLXMLElement::selectNodes (const juce::String& expression)
{
    // The expression doubles as its own namespace entry: "p:item" registers p, while "item" has no
    // colon and registers nothing.
    return xpath (expression, juce::StringArray (expression));
}

QLXMLElementArrayPtr QLXMLElement::selectNodesPlain (const juce::String& expression)
{
    return xpath (expression, {});
}

QLXMLElementPtr QLXMLElement::selectFirstNode (const juce::String& expression)
{
    auto found = selectNodes (expression);
    return found != nullptr && ! found->isEmpty() ? found->getFirst() : QLXMLElementPtr();
}

QLXMLElementPtr QLXMLElement::selectFirstNodePlain (const juce::String& expression)
{
    auto found = selectNodesPlain (expression);
    return found != nullptr && ! found->isEmpty() ? found->getFirst() : QLXMLElementPtr();
}

QLXMLElementArrayPtr QLXMLElement::findElements (const juce::String& name)
{
    // A leading "//" searches from the document's root, not from this element.
    return xpath ("//" + name, juce::StringArray (name));
}

QLXMLElementPtr QLXMLElement::addTextChild (const juce::String& name, const juce::String& text)
{
    // xmlNewChild reads entity references in its content, so "a & b" must arrive as "a &amp; b".
    // With no namespace given, the child takes this element's.
    auto child = xmlNewChild (node, nullptr, X (name), X (escaped (node, text)));
    return child != nullptr ? boost::make_shared<QLXMLElement> (child) : QLXMLElementPtr();
}

QLXMLElementPtr QLXMLElement::addChildElement (const juce::String& name)
{
    // Unlike xmlNewChild, this route leaves the new element without a namespace.
    auto child = xmlAddChild (node, xmlNewNode (nullptr, X (name)));
    return child != nullptr ? boost::make_shared<QLXMLElement> (child) : QLXMLElementPtr();
}

xmlNode* QLXMLElement::addChild (QLXMLElement& child)
{
    return xmlAddChild (node, child.getNode());
}

void QLXMLElement::setContent (const juce::String& text)
{
    xmlNodeSetContent (node, X (escaped (node, text)));
}

boost::shared_ptr<QLXMLNode> QLXMLElement::setAttribute (const juce::String& name, const juce::String& value)
{
    // xmlNewProp takes the value as plain text and it is escaped when serialised; escaping it here
    // too would turn "&" into "&amp;amp;" in the output.
    auto attribute = xmlNewProp (node, X (name), X (value));
    if (attribute == nullptr)
        return {};
    return boost::make_shared<QLXMLNode> (reinterpret_cast<xmlNode*> (attribute));
}

void QLXMLElement::removeNode()
{
    if (node == nullptr)
        return;
    // xmlFreeNode does not detach the node, so without the unlink its parent and siblings would
    // still point at freed memory. Descendants are freed too, which leaves their wrappers
    // dangling.
    xmlUnlinkNode (node);
    xmlFreeNode (node);
    node = nullptr;
}
