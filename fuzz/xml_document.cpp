// XML documents through libxml2 and our element wrappers, with and without a named encoding.
#include "FuzzSupport.h"

#include "foundation/formats/QLXMLDocument.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);
    static const char* const encodings[] = { "", "UTF-8", "ISO-8859-1", "UTF-16" };

    int errorCode = 0;
    parseXml (reinterpret_cast<const char*> (input.bytes), (int) input.length,
              encodings[input.selector % 4], errorCode);
    parseXmlString (qlfuzz::text (input.bytes, input.length));
    return 0;
}
