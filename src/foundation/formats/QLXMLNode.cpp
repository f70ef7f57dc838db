#include "foundation/formats/QLXMLNode.h"

#include "platform/xml/QLXmlSource.h"
#include "foundation/text/QLUTF8Text.h"
#include "platform/xml/QLOutsideXml.h"

juce::String QLXMLNode::toString() const
{
    // Never expanded, and never more than a record field keeps (in up to four bytes a
    // character, and one more so that the field's bound sees it was longer).
    const auto text = QLOutsideXml::textOf (node, 4 * (size_t) QLXmlSource::maxTextLength + 4);
    return QLUTF8Text::toString (text.data(), (int) text.size());
}
