#pragma once

#include "foundation/formats/QLXMLNode.h"

typedef struct _xmlXPathContext xmlXPathContext;

class QLXMLElement;
using QLXMLElementPtr = boost::shared_ptr<QLXMLElement>;
using QLXMLElementArray = juce::Array<QLXMLElementPtr>;
using QLXMLElementArrayPtr = boost::shared_ptr<QLXMLElementArray>;

/** An element of a libxml2 tree, for editing XML that other tools wrote while keeping what we do not touch.
    Wrappers must not outlive the document that owns their node. */
class QLXMLElement : public QLXMLNode
{
public:
    explicit QLXMLElement (xmlNode* existing) noexcept : QLXMLNode (existing) {}
    /** A new element with no namespace that belongs to no document until it is added to one. */
    explicit QLXMLElement (const juce::String& name);

    bool isElement() const override  { return true; }
    /** The element serialised as formatted UTF-8 XML. */
    juce::String toString() const override;
    juce::String getContent() const  { return QLXMLNode::toString(); }

    /** Elements matching an XPath expression relative to this element, in document order; null when the
        expression is unusable. Each namespace entry "p:..." registers the prefix p (bound to an empty URI). */
    QLXMLElementArrayPtr xpath (const juce::String& expression, const juce::StringArray& namespaces);
    QLXMLElementArrayPtr selectNodes (const juce::String& expression);
    QLXMLElementArrayPtr selectNodesPlain (const juce::String& expression);
    QLXMLElementPtr selectFirstNode (const juce::String& expression);
    QLXMLElementPtr selectFirstNodePlain (const juce::String& expression);
    /** Every element of that name at any depth of the document. */
    QLXMLElementArrayPtr findElements (const juce::String& name);

    QLXMLElementPtr addTextChild (const juce::String& name, const juce::String& text);
    QLXMLElementPtr addChildElement (const juce::String& name);
    xmlNode* addChild (QLXMLElement& child);
    void setContent (const juce::String& text);
    /** Adds an attribute; one of the same name is not replaced. Empty when libxml2 refuses. */
    boost::shared_ptr<QLXMLNode> setAttribute (const juce::String& name, const juce::String& value);
    /** Unlinks the node from its tree and frees it; the wrapper must not be used afterwards. */
    void removeNode();

private:
    xmlXPathContext* xpathContext = nullptr;
};
