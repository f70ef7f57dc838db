#include "app/branding/QLGraphicsPack.h"

#include "foundation/formats/QLBoundedImages.h"
#include "platform/files/RegularFileRead.h"
#include "platform/text/QLUTF8Text.h"
#include "platform/xml/QLJuceXmlWalk.h"

#include <cstring>
#include <functional>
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

/** Whether every entry name the framework's zip reader takes from the pack is UTF-8 without a
    zero byte. It makes strings of the names' bytes unchecked, and strings of other bytes are
    walked and copied past their ends. The central directory is found and walked here as that
    reader finds and walks it (the end record searched for backwards in the last megabyte, its
    entry count and offset, one header after another while they fit), so that the names checked
    are the names it reads. A pack without a directory has no names. */
bool entryNamesAreText (juce::InputStream& file)
{
    const auto total = file.getTotalLength();
    juce::int64 directory = -1;
    int count = 0;
    {
        juce::BufferedInputStream in (file, 8192);
        auto pos = total;
        const auto lowest = juce::jmax ((juce::int64) 0, pos - 1048576);
        char buffer[32] = {};
        while (directory < 0 && pos > lowest)
        {
            in.setPosition (pos - 22);
            pos = in.getPosition();
            std::memcpy (buffer + 22, buffer, 4);
            if (in.read (buffer, 22) != 22)
                return true;
            for (int i = 0; i < 22; ++i)
            {
                if (juce::ByteOrder::littleEndianInt (buffer + i) != 0x06054b50)
                    continue;
                in.setPosition (pos + i);
                in.read (buffer, 22);
                count = juce::ByteOrder::littleEndianShort (buffer + 10);
                directory = (juce::int64) juce::ByteOrder::littleEndianInt (buffer + 16);
                if (directory >= 4)
                {
                    in.setPosition (directory);
                    if (in.readInt() != 0x02014b50)
                    {
                        in.setPosition (directory - 4);
                        if (in.readInt() == 0x02014b50)
                            directory -= 4;
                    }
                }
                break;
            }
        }
    }
    if (directory < 0 || directory >= total)
        return true;

    const auto size = (size_t) (total - directory);
    juce::MemoryBlock headers;
    file.setPosition (directory);
    if (file.readIntoMemoryBlock (headers, (ssize_t) size) != size)
        return true;

    const auto* bytes = static_cast<const char*> (headers.getData());
    size_t pos = 0;
    for (int i = 0; i < count; ++i)
    {
        if (pos + 46 > size)
            break;
        const auto nameLength = (size_t) juce::ByteOrder::littleEndianShort (bytes + pos + 28);
        if (pos + 46 + nameLength > size)
            break;
        const auto* name = bytes + pos + 46;
        if (std::memchr (name, 0, nameLength) != nullptr || ! QLUTF8Text::isValid (name, (int) nameLength))
            return false;
        pos += 46 + nameLength + juce::ByteOrder::littleEndianShort (bytes + pos + 30) + juce::ByteOrder::littleEndianShort (bytes + pos + 32);
    }
    return true;
}

/** The framework's path reader steps one character on past an H or V command that finds no
    number, so one left with nothing but blanks and commas after it reads past the end of the
    text. Such commands draw nothing: they go, with what trails them, before the reader sees the
    path data (d) of any element. */
void trimPathData (juce::XmlElement& element)
{
    if (element.hasAttribute ("d"))
    {
        const auto data = element.getStringAttribute ("d");
        auto end = data.getCharPointer().findTerminatingNull();
        const auto start = data.getCharPointer();
        while (end > start)
        {
            auto before = end;
            --before;
            const auto c = *before;
            if (! (juce::CharacterFunctions::isWhitespace (c) || c == ',' || c == 'H' || c == 'h' || c == 'V' || c == 'v'))
                break;
            end = before;
        }
        if (end != data.getCharPointer().findTerminatingNull())
            element.setAttribute ("d", juce::String (start, end));
    }
    for (auto* child : element.getChildIterator())
        trimPathData (*child);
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

namespace
{
/** Calls use (key, bytes) for each whole entry of the pack in the folder with the extension;
    a pack whose entry names are not all text is not read. */
void forEachEntry (const juce::File& pack, const juce::String& folder, const juce::String& extension,
                   const std::function<void (const juce::String&, const juce::MemoryBlock&)>& use)
{
    // Read whole first: the framework's zip reader would open whatever the name is and read
    // on for as long as it gives bytes.
    juce::MemoryBlock packBytes;
    if (qlfiles::readStartFile (pack, QLGraphicsPack::maxPackBytes, packBytes) != qlfiles::ReadOutcome::read)
        return;
    juce::MemoryInputStream packStream (packBytes, false);
    if (! entryNamesAreText (packStream))
    {
        juce::Logger::writeToLog ("Graphics pack not read (an entry name is not UTF-8): " + pack.getFullPathName());
        return;
    }
    juce::ZipFile zip (packStream);

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto key = QLGraphicsPack::entryKey (zip.getEntry (i)->filename, folder, extension);
        juce::MemoryBlock bytes;
        if (key.isNotEmpty() && QLGraphicsPack::readEntry (zip, i, bytes))
            use (key, bytes);
    }
}
}

std::map<juce::String, juce::Image> QLGraphicsPack::readImages (const juce::File& pack, const juce::String& folder)
{
    std::map<juce::String, juce::Image> images;
    juce::PNGImageFormat png;
    forEachEntry (pack, folder, "png", [&] (const juce::String& key, const juce::MemoryBlock& bytes)
    {
        juce::MemoryInputStream in (bytes, false);
        if (! png.canUnderstand (in))
            return;
        auto image = loadBoundedImage (bytes.getData(), bytes.getSize());
        if (image.isValid())
            images[key] = image;
    });
    return images;
}

std::map<juce::String, juce::Path> QLGraphicsPack::readOutlines (const juce::File& pack, const juce::String& folder)
{
    std::map<juce::String, juce::Path> outlines;
    forEachEntry (pack, folder, "svg", [&] (const juce::String& key, const juce::MemoryBlock& bytes)
    {
        auto outline = outlineOfSVG (textOf (bytes));
        if (! outline.isEmpty())
            outlines[key] = outline;
    });
    return outlines;
}

juce::Path QLGraphicsPack::outlineOfSVG (const juce::String& svgText)
{
    juce::Path outline;
    auto xml = parseWalkedJuceXml (svgText);
    if (xml == nullptr)
        return outline;

    trimPathData (*xml);
    auto drawable = juce::Drawable::createFromSVG (*xml);
    if (auto* composite = dynamic_cast<juce::DrawableComposite*> (drawable.get()))
        collectOutlines (*composite, outline);
    return outline;
}
