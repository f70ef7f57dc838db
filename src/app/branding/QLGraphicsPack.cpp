#include "app/branding/QLGraphicsPack.h"

#include "foundation/formats/QLBoundedImages.h"
#include "platform/text/QLUTF8Text.h"
#include "platform/xml/QLJuceXmlWalk.h"

#include <memory>

namespace
{
/** Appends the outlines of a parsed SVG: nested groups recursively, paths as they are; any
    other kind of drawable (text, images) is skipped with an assertion. */
void collectOutlines (const juce::DrawableComposite& composite, juce::Path& into)
{
    for (auto* child : composite.getChildren())
    {
        if (auto* group = dynamic_cast<juce::DrawableComposite*> (child))
            collectOutlines (*group, into);
        else if (auto* shape = dynamic_cast<juce::DrawablePath*> (child))
            into.addPath (shape->getPath());
        else
            jassertfalse;   // an SVG element that is not an outline
    }
}

/** An entry's text: UTF-16 after its byte-order mark, else UTF-8 (a mark of its own left out),
    malformed sequences read as U+FFFD. */
juce::String textOf (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();
    if (size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (data) || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (data)))
        return juce::String::createStringFromData (data, (int) size);
    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (data))
        return QLUTF8Text::toString (data + 3, (int) size - 3);
    return QLUTF8Text::toString (data, (int) size);
}
}

juce::String QLGraphicsPack::entryKey (const juce::String& entryName, const juce::String& folder, const juce::String& extension)
{
    if (! entryName.startsWith (folder + "/"))
        return {};
    const auto rest = entryName.fromFirstOccurrenceOf ("/", false, false);
    const int dot = rest.lastIndexOfChar ('.');
    if (dot <= 0 || ! rest.substring (dot + 1).equalsIgnoreCase (extension))
        return {};
    return rest.substring (0, dot);
}

bool QLGraphicsPack::readEntry (juce::ZipFile& zip, int index, juce::MemoryBlock& bytes)
{
    bytes.reset();
    const auto* entry = zip.getEntry (index);
    if (entry == nullptr || entry->uncompressedSize < 0 || entry->uncompressedSize > maxEntryBytes)
        return false;

    std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (index));
    if (stream == nullptr)
        return false;

    // The inflater reads on past the size the directory claims for as long as the compressed
    // bytes give more: the claim is the bound, and an entry that passes it is not the one named.
    const auto claimed = (size_t) entry->uncompressedSize;
    juce::MemoryOutputStream out;
    juce::HeapBlock<char> buffer (32768);
    for (;;)
    {
        const auto n = stream->read (buffer, 32768);
        if (n <= 0)
            break;
        if (out.getDataSize() + (size_t) n > claimed)
            return false;
        out.write (buffer, (size_t) n);
    }
    bytes.replaceAll (out.getData(), out.getDataSize());
    return true;
}

std::map<juce::String, juce::Image> QLGraphicsPack::readImages (const juce::File& pack, const juce::String& folder)
{
    std::map<juce::String, juce::Image> images;
    juce::ZipFile zip (pack);
    juce::PNGImageFormat png;

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto key = entryKey (zip.getEntry (i)->filename, folder, "png");
        juce::MemoryBlock bytes;
        if (key.isEmpty() || ! readEntry (zip, i, bytes))
            continue;

        juce::MemoryInputStream in (bytes, false);
        if (! png.canUnderstand (in))
            continue;
        auto image = loadBoundedImage (bytes.getData(), bytes.getSize());
        if (image.isValid())
            images[key] = image;
    }
    return images;
}

std::map<juce::String, juce::Path> QLGraphicsPack::readOutlines (const juce::File& pack, const juce::String& folder)
{
    std::map<juce::String, juce::Path> outlines;
    juce::ZipFile zip (pack);

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto key = entryKey (zip.getEntry (i)->filename, folder, "svg");
        juce::MemoryBlock bytes;
        if (key.isEmpty() || ! readEntry (zip, i, bytes))
            continue;

        auto outline = outlineOfSVG (textOf (bytes));
        if (! outline.isEmpty())
            outlines[key] = outline;
    }
    return outlines;
}

juce::Path QLGraphicsPack::outlineOfSVG (const juce::String& svgText)
{
    juce::Path outline;
    auto xml = parseWalkedJuceXml (svgText);
    if (xml == nullptr)
        return outline;

    auto drawable = juce::Drawable::createFromSVG (*xml);
    if (auto* composite = dynamic_cast<juce::DrawableComposite*> (drawable.get()))
        collectOutlines (*composite, outline);
    return outline;
}
