#include "foundation/formats/QLXMLNode.h"

#include "foundation/text/QLUTF8Text.h"

#include <libxml/tree.h>

juce::String QLXMLNode::toString() const
{
    juce::String text;
    if (auto content = xmlNodeGetContent (node))
    {
        text = QLUTF8Text::toString (reinterpret_cast<const char*> (content));
        xmlFree (content);
    }
    return text;
}
