#pragma once

#include "foundation/formats/QLXMLElement.h"

#include <memory>

typedef struct _xmlDoc xmlDoc;

/** A parsed libxml2 document; owns the tree and every node in it. */
class QLXMLDocument
{
public:
    explicit QLXMLDocument (xmlDoc* document);
    ~QLXMLDocument();

    QLXMLElementPtr getRoot() const  { return root; }
    xmlDoc* getDocument() const noexcept  { return doc; }

private:
    xmlDoc* doc;
    QLXMLElementPtr root;
    JUCE_DECLARE_NON_COPYABLE (QLXMLDocument)
};

/** Parses XML, repairing what libxml2 can; blank text between elements is dropped.
    length -1 reads to the terminating zero. Null on failure, with errorCode set and the reason logged. */
std::unique_ptr<QLXMLDocument> parseXml (const char* bytes, int length, const juce::String& encoding, int& errorCode);
std::unique_ptr<QLXMLDocument> parseXmlString (const juce::String& text);
