#include "foundation/formats/QLXMLDocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

QLXMLDocument::QLXMLDocument (xmlDoc* document) : doc (document)
{
    if (auto element = xmlDocGetRootElement (doc))
        root = boost::make_shared<QLXMLElement> (element);
}

QLXMLDocument::~QLXMLDocument()
{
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

    auto context = xmlNewParserCtxt();
    if (context == nullptr)
        return nullptr;

    // Files from other tools are often slightly broken: let libxml2 repair what it can.
    // No entity substitution or network access is asked for.
    auto doc = xmlCtxtReadMemory (context, bytes, length, nullptr,
                                  encoding.isNotEmpty() ? encoding.toRawUTF8() : nullptr,
                                  XML_PARSE_RECOVER | XML_PARSE_NOBLANKS);
    if (doc == nullptr)
    {
        juce::Logger::writeToLog ("Document not parsed successfully.");
        errorCode = context->errNo;
        xmlFreeParserCtxt (context);
        return nullptr;
    }
    xmlFreeParserCtxt (context);

    if (xmlDocGetRootElement (doc) == nullptr)
    {
        juce::Logger::writeToLog ("Document has no root element.");
        errorCode = 4;
        xmlFreeDoc (doc);
        return nullptr;
    }

    return std::make_unique<QLXMLDocument> (doc);
}

std::unique_ptr<QLXMLDocument> parseXmlString (const juce::String& text)
{
    int errorCode = 0;
    return parseXml (text.toRawUTF8(), (int) text.getNumBytesAsUTF8(), "utf8", errorCode);
}
