#include "foundation/formats/QLMdenText.h"
#include "foundation/formats/QLJuceXml.h"
#include "foundation/text/QLUTF8Text.h"

#include "app/services/QLApplication.h"
#include "foundation/crypto/JUCEBlowFish.h"
#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLCFXmlForms.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zlib.h>

namespace
{
// The inflated text of an export is at most this large; a "text_size" above it is refused
// rather than allocated, since it comes from the file.
constexpr juce::int64 maxTextSize = 256 * 1024 * 1024;

/** True when a processing instruction stands inside the element: JUCE's reader skips one
    there, then steps back before it to read the text that follows, and so never gets past it. */
bool mdenHasInstructionInside (xmlNode* root)
{
    // Walked without recursion: the nesting depth comes from the file.
    for (auto* node = root != nullptr ? root->children : nullptr; node != nullptr && node != root;)
    {
        if (node->type == XML_PI_NODE)
            return true;

        if (node->children != nullptr && node->type == XML_ELEMENT_NODE)
        {
            node = node->children;
            continue;
        }

        while (node != root && node->next == nullptr)
            node = node->parent;

        if (node != root)
            node = node->next;
    }

    return false;
}

/** True when the text is well-formed XML that JUCE's reader, which builds the record, can read.
    That reader takes exponential time on some malformed nesting (a few hundred bytes can hang
    it) and loops for ever on a processing instruction inside an element, so libxml2, which is
    linear, decides first whether the text is worth reading. */
bool mdenIsWellFormedXml (const juce::String& text)
{
    auto* document = xmlReadMemory (text.toRawUTF8(), (int) text.getNumBytesAsUTF8(), nullptr, "UTF-8",
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (document == nullptr)
        return false;
    const bool readable = ! mdenHasInstructionInside (xmlDocGetRootElement (document));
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
    return juce::String::fromUTF8 (inflated.get(), (int) length);
}
