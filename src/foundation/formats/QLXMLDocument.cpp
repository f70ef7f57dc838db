/*
 * Turns XML bytes into a libxml2 tree with one owner. Text goes through parseXmlString to
 * parseXml, which hands a tree to QLXMLDocument only once it has a root element; on failure the
 * caller gets null and a nonzero error code. The document then keeps a wrapper for the root and
 * frees the tree when destroyed.
 */
#include "foundation/formats/QLXMLDocument.h"

#include "platform/text/QLUTF8Text.h"
#include "platform/xml/QLOutsideXml.h"
#include "platform/xml/QLXmlSource.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

QLXMLDocument::QLXMLDocument (xmlDoc* document) : doc (document)
{
    if (auto element = xmlDocGetRootElement (doc))
        root = boost::make_shared<QLXMLElement> (element);
}

QLXMLDocument::~QLXMLDocument()
{
    // The root wrapper points into the tree, so it is let go before the tree is freed.
    root.reset();
    xmlFreeDoc (doc);
}

std::unique_ptr<QLXMLDocument> parseXml (const char* bytes, int length, const juce::String& encoding, int& errorCode)
{
    errorCode = 0;
    if (bytes == nullptr)
        return nullptr;
    if (length < 0)
        length = (int) std::strlen (bytes);

    // Files from other tools are often slightly broken: let libxml2 repair what it can.
    std::string why;
    auto doc = QLOutsideXml::read (bytes, length, encoding.isNotEmpty() ? encoding.toRawUTF8() : nullptr,
                                   XML_PARSE_RECOVER | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING,
                                   why, &errorCode);
    if (doc == nullptr)
    {
        juce::Logger::writeToLog ("Document not parsed successfully.");
        // A document refused around libxml2 (too deep, too many attributes, entities) has no
        // error number of libxml2's own.
        if (errorCode == 0)
            errorCode = XML_ERR_INTERNAL_ERROR;
        if (length > 0)
            QLXmlSource::logRefusal (QLUTF8Text::toString (why.c_str()));
        return nullptr;
    }

    if (xmlDocGetRootElement (doc) == nullptr)
    {
        juce::Logger::writeToLog ("Document has no root element.");
        errorCode = 4;
        // No QLXMLDocument owns the tree yet, so it must be freed here.
        xmlFreeDoc (doc);
        return nullptr;
    }

    return std::make_unique<QLXMLDocument> (doc);
}

std::unique_ptr<QLXMLDocument> parseXmlString (const juce::String& text)
{
    int errorCode = 0;
    // The length is in bytes, not characters: "é" is one character but counts as 2.
    return parseXml (text.toRawUTF8(), (int) text.getNumBytesAsUTF8(), "utf8", errorCode);
}
