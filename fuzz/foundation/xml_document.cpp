// XML documents through libxml2 and our element wrappers, with and without a named encoding, and
// the text of every element read back.
#include "FuzzSupport.h"

#include "foundation/formats/QLXMLDocument.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);
    static const char* const encodings[] = { "", "UTF-8", "ISO-8859-1", "UTF-16" };

    int errorCode = 0;
    // The texts are read as the record readers read them: the first elements', never expanded.
    if (auto doc = parseXml (reinterpret_cast<const char*> (input.bytes), (int) input.length,
                             encodings[input.selector % 4], errorCode))
        if (auto elements = doc->getRoot()->selectNodesPlain ("//*"))
            for (int i = 0; i < juce::jmin (64, elements->size()); ++i)
                (*elements)[i]->getContent();
    parseXmlString (qlfuzz::text (input.bytes, input.length));
    return 0;
}
