/*
 * Fills the tag held by the Impl and has it written into the MP3 file. writeMetadata takes one of
 * two paths: an "ID3 " chunk in the store replaces the whole tag, otherwise writeRecordFrames maps
 * the record's fields to frames. Either way a single update then writes the tag, and its failure
 * is kept in lastWriteFailed. writeStoredChunk runs the chunk path on its own and also returns the
 * result. The frame setters only change the tag in memory, so their changes reach the file with
 * update.
 */
#include "metadata/id3/ID3Writer.h"

#include "foundation/files/FileNameHelpers.h"
#include "foundation/values/QLCFDictionary.h"
#include "metadata/id3/ID3Interface.h"
#include "metadata/id3/ID3LibImpl.h"
#include "metadata/id3/ID3Reader.h"
#include "metadata/id3/TagLibID3Reader.h"

#include <id3/globals.h>

namespace
{
/** The leading integer of a text ("120.5" -> 120); 0 without leading digits. */
int id3WriterLeadingInteger (const juce::String& text)
{
    return text.trimStart().getIntValue();
}
}

template <class Impl>
ID3Writer<Impl>::ID3Writer (const juce::File& f, const juce::String& type)
    : MetadataIO (f, type), impl (std::make_unique<Impl> (f))
{
    // The reader's constructor has read the audio values (the whole stream's length scan among
    // them); they are taken from it rather than read a second time.
    ID3Reader<TagLibID3Reader> values (f, false, "MP3 ");
    // The copy gives this object a tree of its own, as the reader goes at the end of the
    // constructor. Without audio values metadataValues stays as the base class left it.
    if (values.hasAudioProperties())
        metadataValues = values.getTechnicalValues().createCopy();
}

template <class Impl>
ID3Writer<Impl>::~ID3Writer()
{
    impl.reset();
}

template <class Impl>
void ID3Writer<Impl>::readNativeMetadata()
{
    // Only the "ID3VT" chunk is filled here; unlike ID3Reader, the writer does not touch the
    // record.
    const auto tree = impl->toValueTree();
    if (! tree.isValid())
        return;
    juce::MemoryOutputStream out (256);
    tree.writeToStream (out);
    if (out.getDataSize() > 0)
        chunks.set ("ID3VT", out.getMemoryBlock());
}

template <class Impl>
void ID3Writer<Impl>::writeMetadata (bool option, bool)
{
    if (auto id3 = chunks.get ("ID3 "))
    {
        // parseTag replaces the whole tag, so the own frames have to follow it; set earlier, they
        // would be lost.
        impl->parseTag (*id3);
        writeOwnFrames();
    }
    else
    {
        writeRecordFrames (option);
    }

    // The tag goes into the file now, so that a failure reaches the caller of the write.
    if (! impl->update())
        lastWriteFailed = true;
}

template <class Impl>
bool ID3Writer<Impl>::writeStoredChunk (const juce::String& chunkId)
{
    if (chunkId != "ID3 ")
        return true;
    auto id3 = chunks.get ("ID3 ");
    if (id3 == nullptr)
        return false;
    impl->parseTag (*id3);
    writeOwnFrames();
    if (impl->update())
        return true;
    lastWriteFailed = true;
    return false;
}

// For most text fields a missing key leaves the file's frame as it is, while a key with an empty
// text removes the frame, because setTextFrame writes none for an empty text. Fields that must not
// clear a frame test for a non-empty text as well.
template <class Impl>
void ID3Writer<Impl>::writeRecordFrames (bool unicode)
{
    if (metadata == nullptr || metadata->count() == 0)
        return;

    auto& r = *metadata;
    auto text = [&r] (const char* key) { return r.getString (key); };

    if (r.hasKey ("Category"))
        setGenre (text ("Category"), unicode);
    // What another program wrote stays where the record has nothing of its own to put there: a
    // library keeps no track title, and an empty description says nothing about the comment.
    if (r.hasKey ("Description") && text ("Description").isNotEmpty())
    {
        setComment (text ("Description"), unicode);
        setTextFrameByName ("ID3FID_SUBTITLE", text ("Description"), unicode);
    }

    // Artist wins over Library for the lead artist. An empty Artist counts as none, so Library can
    // still fill the frame.
    const bool hasArtist = r.hasKey ("Artist") && text ("Artist").isNotEmpty();
    if (hasArtist)
        setTextFrameByName ("ID3FID_LEADARTIST", text ("Artist"), unicode);
    else if (r.hasKey ("Library"))
        setTextFrameByName ("ID3FID_LEADARTIST", text ("Library"), unicode);

    if (r.hasKey ("Composer"))
    {
        // The composer stands in as original artist only when the record names no artist.
        if (! hasArtist)
            setTextFrameByName ("ID3FID_ORIGARTIST", text ("Composer"), unicode);
        setTextFrameByName ("ID3FID_COMPOSER", text ("Composer"), unicode);
    }

    if (r.hasKey ("Publisher"))
    {
        setTextFrameByName ("ID3FID_PUBLISHER", text ("Publisher"), unicode);
        setTextFrameByName ("ID3FID_CONTENTGROUP", text ("Publisher"), unicode);
    }

    // The file name is a last resort: "Kick 01.mp3" gives the title "Kick 01", but only if the tag
    // has no title frame yet.
    if (r.hasKey ("TrackTitle") && text ("TrackTitle").isNotEmpty())
        setTextFrameByName ("ID3FID_TITLE", text ("TrackTitle"), unicode);
    else if (impl != nullptr && impl->countFrames (ID3FID_TITLE) == 0)
        setTextFrameByName ("ID3FID_TITLE", file.getFileNameWithoutExtension(), unicode);

    // A text without a leading number, or one such as "0.5", gives 0 and leaves the tag's tempo
    // alone.
    if (r.hasKey ("BPM"))
        if (const auto bpm = id3WriterLeadingInteger (text ("BPM")); bpm != 0)
            setTextFrameByName ("ID3FID_BPM", juce::String (bpm), false);

    if (r.hasKey ("CDTitle"))
        setTextFrameByName ("ID3FID_ALBUM", text ("CDTitle"), unicode);

    if (r.hasKey ("Source"))
    {
        // The name is taken apart in a scratch dictionary so that the parsed Volume and Track do
        // not end up in the record.
        QLCFDictionary scratch;
        scratch.setString (text ("Source"), "Source");
        parseTrackAndIndexFromName (text ("Source"), scratch);
        setTextFrameByName ("ID3FID_ORIGALBUM", scratch.getString ("Volume"), unicode);
        setTextFrameByName ("ID3FID_TRACKNUM", scratch.getString ("Track"), false);
    }
    // Comes after Source on purpose: an explicit Track replaces the number derived from the source
    // name.
    if (r.hasKey ("Track"))
        setTextFrameByName ("ID3FID_TRACKNUM", text ("Track"), false);
    if (r.hasKey ("TrackYear"))
        setTextFrameByName ("ID3FID_YEAR", text ("TrackYear"), false);

    if (r.hasKey ("Picture"))
        if (auto picture = r.getData ("Picture"); picture != nullptr && picture->getSize() > 0)
            impl->setFrontCover (*picture);

    // Seconds become milliseconds, 215 giving "215000". The product is unsigned because signed
    // overflow would be undefined; a zero length leaves the frame alone.
    if (const auto millis = (juce::int32) ((juce::uint32) r.getInt ("_Time") * 1000u); millis != 0)
        setTextFrameByName ("ID3FID_SONGLEN", juce::String (millis), false);

    if (r.hasKey ("Lyrics") && text ("Lyrics").trim().isNotEmpty())
        setLyrics (text ("Lyrics"), unicode);

    writeOwnFrames();
}

template <class Impl>
void ID3Writer<Impl>::writeOwnFrames()
{
    if (auto own = chunks.get ("QLED"))
        setObjectFrameByName ("ID3FID_GENERALOBJECT", *own);

    // The chunk path skips writeRecordFrames, so this is where its length frame is set, and there
    // the record may be null.
    const auto seconds = metadata != nullptr ? metadata->getInt ("_Time") : 0;
    if (const auto millis = (juce::int32) ((juce::uint32) seconds * 1000u); millis != 0)
        setTextFrameByName ("ID3FID_SONGLEN", juce::String (millis), false);
}

template <class Impl>
void ID3Writer<Impl>::setTextFrameByName (const juce::String& name, const juce::String& text, bool unicode)
{
    if (impl == nullptr)
        return;
    const auto kind = frameKindFromName (name);
    // Names are resolved at run time, so a misspelt one compiles and shows up only as this log
    // line, with the tag unchanged.
    if (kind == 0)
    {
        juce::Logger::writeToLog ("JUCE Assertion failure in core/ID3Interface: no frame kind named " + name);
        return;
    }
    impl->setTextFrame (kind, text, unicode);
}

template <class Impl>
void ID3Writer<Impl>::setObjectFrameByName (const juce::String& name, const juce::MemoryBlock& block)
{
    if (impl == nullptr)
        return;
    const auto kind = frameKindFromName (name);
    if (kind == 0)
    {
        juce::Logger::writeToLog ("JUCE Assertion failure in core/ID3Interface: no frame kind named " + name);
        return;
    }
    impl->setOwnMetadataObject (kind, block);
}

template <class Impl>
void ID3Writer<Impl>::setLyrics (const juce::String& text, bool unicode)
{
    if (impl != nullptr)
        impl->setTextFrame (ID3FID_UNSYNCEDLYRICS, text, unicode);
}

template <class Impl>
void ID3Writer<Impl>::setComment (const juce::String& text, bool unicode)
{
    if (impl != nullptr)
        impl->setTextFrame (ID3FID_COMMENT, text, unicode);
}

template <class Impl>
void ID3Writer<Impl>::setGenre (const juce::String& text, bool unicode)
{
    if (impl != nullptr)
        impl->setGenre (text, unicode);
}

// The member bodies are visible only in this file and the header declares this instantiation
// extern, so another Impl needs a line of its own here.
template class ID3Writer<ID3LibImpl>;
