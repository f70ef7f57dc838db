#include "foundation/formats/QLMdenText.h"
#include "foundation/formats/QLJuceXml.h"
#include "foundation/text/QLUTF8Text.h"

#include "app/preferences/QLApplication.h"
#include "foundation/crypto/JUCEBlowFish.h"
#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLCFXmlForms.h"

#include "platform/xml/QLOutsideXml.h"
#include "platform/xml/QLXmlSource.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zlib.h>

namespace
{
// The inflated text of an export is at most this large; a "text_size" above it is refused
// rather than allocated, since it comes from the file.
constexpr juce::int64 maxTextSize = 256 * 1024 * 1024;

/** True when the text is well-formed XML that JUCE's reader, which builds the record, can read:
    libxml2, which is linear, decides first whether the text is worth reading (parseJuceXml
    then guards the reader itself). */
bool mdenIsWellFormedXml (const juce::String& text)
{
    std::string why;
    auto* document = QLOutsideXml::read (text.toRawUTF8(), (int) text.getNumBytesAsUTF8(), "UTF-8",
                                         XML_PARSE_NOERROR | XML_PARSE_NOWARNING, why);
    if (document == nullptr)
    {
        QLXmlSource::logRefusal (QLUTF8Text::toString (why.c_str()));
        return false;
    }
    const bool readable = xmlDocGetRootElement (document) != nullptr;
    xmlFreeDoc (document);
    return readable;
}
}

juce::String mdenKeySetting()
{
    return QLApplication::getInstance()->getPreference ("mdenKey", "vemtrollix");
}

juce::String decodeMdenText (const juce::MemoryBlock& fileBytes, const juce::String& key)
{
    const auto xmlText = JUCEBlowFish::decryptToString (fileBytes, key);
    if (xmlText.isEmpty())
    {
        jassertfalse;
        return {};
    }

    auto element = mdenIsWellFormedXml (xmlText) ? parseJuceXml (xmlText) : nullptr;
    if (element == nullptr)
    {
        jassertfalse;
        return {};
    }

    QLCFDictionary record (dictionaryFromXml (element.get()));
    if (! record.hasKey ("text") || ! record.hasKey ("text_size"))
    {
        jassertfalse;
        return {};
    }

    auto compressed = record.getValueType ("text") == QLCFDictionary::typeData ? record.getData ("text") : nullptr;
    const auto textSize = record.getInt64 ("text_size");
    if (compressed == nullptr || textSize <= 0 || textSize > maxTextSize
        || textSize > (juce::int64) compressed->getSize() * 1032 + 64)
        return {};

    juce::HeapBlock<char> inflated ((size_t) textSize);
    uLongf inflatedSize = (uLongf) textSize;
    if (uncompress (reinterpret_cast<Bytef*> (inflated.get()), &inflatedSize,
                    static_cast<const Bytef*> (compressed->getData()), (uLong) compressed->getSize()) != Z_OK)
        return {};

    size_t length = 0;
    while (length < inflatedSize && inflated[length] != 0)
        ++length;
    if (! QLUTF8Text::isValid (inflated.get(), (int) length))
        return {};
    return QLUTF8Text::toString (inflated.get(), (int) length);
}
