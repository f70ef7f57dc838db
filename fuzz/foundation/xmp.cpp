// XMP packets: parsed, read, edited and serialised by our XMP layer, and as the existing packet
// that a record's fields are written over.
#include "FuzzSupport.h"

#include "foundation/formats/QLXMP.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/xmp/XmpMeta.h"

// Bit 0 of the selector picks one of two paths for the packet: even values parse, read, edit and
// serialise it through XmpMeta, odd ones hand it to makeXmpPacket together with a small fixed
// record.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    // The static's initialiser runs once per process, ahead of the first XMP call; later inputs
    // skip it.
    static const bool started = [] { QLXMP::initialise(); return true; }();
    juce::ignoreUnused (started);

    const qlfuzz::Split input (data, size);

    if ((input.selector & 1) == 0)
    {
        // An XmpError from one call skips the remaining ones, so a packet that makes parsing throw
        // is never edited, and the input still ends normally.
        try
        {
            xmp::XmpMeta meta;
            meta.parseFromBuffer (reinterpret_cast<const char*> (input.bytes), input.length);
            std::string value;
            meta.getProperty (xmp::ns::dc, "format", value);
            meta.getLocalizedText (xmp::ns::dc, "description", "x-default", value);
            const int items = meta.countArrayItems (xmp::ns::dc, "subject");
            // XMP array items count from 1; a packet with 1000 subjects has only its first 16
            // read.
            for (int i = 1; i <= items && i <= 16; ++i)
                meta.getArrayItem (xmp::ns::dc, "subject", i, value);
            meta.setProperty (xmp::ns::xmpDM, "genre", "fuzz");
            meta.setLocalizedText (xmp::ns::dc, "title", "", "x-default", "fuzz");
            meta.appendArrayItem (xmp::ns::dc, "subject", xmp::arrayOrdered, "fuzz");
            meta.deleteProperty (xmp::ns::dc, "format");
            meta.serializeToBuffer();
        }
        catch (const xmp::XmpError&)
        {
        }
    }
    else
    {
        auto record = boost::shared_ptr<QLCFDictionary> (new QLCFDictionary());
        record->setString ("Door slam", "Description");
        record->setString ("Foley", "Category");
        const juce::MemoryBlock existing (input.bytes, input.length);
        makeXmpPacket (record, &existing);
    }
    return 0;
}
