#include "foundation/formats/QLXMLNode.h"

#include <libxml/tree.h>

juce::String QLXMLNode::toString() const
{
    juce::String text;
    if (auto content = xmlNodeGetContent (node))
    {
        text = juce::String::fromUTF8 (reinterpret_cast<const char*> (content));
        xmlFree (content);
    }
    return text;
}
