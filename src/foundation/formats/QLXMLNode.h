#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

typedef struct _xmlNode xmlNode;

/** A libxml2 node of a document we edit in place. The node belongs to its document, never to the wrapper. */
class QLXMLNode
{
public:
    explicit QLXMLNode (xmlNode* n) noexcept : node (n) {}
    virtual ~QLXMLNode() = default;

    virtual bool isElement() const  { return false; }
    /** The node's text content, as UTF-8: entity references not expanded, cut beyond what one
        record field keeps (QLOutsideXml::textOf). */
    virtual juce::String toString() const;

    xmlNode* getNode() const noexcept  { return node; }

protected:
    xmlNode* node;
};
