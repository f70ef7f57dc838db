/*
 * Opens a REX loop in the constructor and copies its format figures at once, while tempo and texts
 * wait for readNativeMetadata(). Without a loaded library or an existing file there is no loop,
 * and both read methods leave the metadata untouched.
 */
#include "metadata/formats/QLRexReader.h"

#include "foundation/values/QLCFDictionary.h"
#include "metadata/rex/RexLoop.h"
#include "platform/rex/RexLibrary.h"

QLRexReader::QLRexReader (const juce::File& f, const juce::String& type)
    : MetadataIO (f, type), libraryStatus (qlrex::acquire())
{
    if (libraryStatus == 1 && file.existsAsFile())
    {
        rexLoop = std::make_unique<RexLoop> (file);
        readAudioProperties();
    }
}

QLRexReader::~QLRexReader()
{
    // The loop must go first: as a member it would otherwise outlive this body, and so the release
    // of the library.
    rexLoop.reset();
    qlrex::release();
}

bool QLRexReader::readAudioProperties()
{
    if (rexLoop == nullptr)
        return false;

    const auto& info = rexLoop->info;
    const auto frames = (int) rexLoop->getLengthInFrames();
    metadataValues.setProperty ("TotalFrames", frames, nullptr);
    metadataValues.setProperty ("SampleRate", (int) info.sampleRate, nullptr);
    metadataValues.setProperty ("BitDepth", (int) info.bitDepth, nullptr);
    metadataValues.setProperty ("Channels", (int) info.channels, nullptr);
    // The rate is a divisor, so zero must be kept out; 88200 frames at 44100 give 2.0 seconds.
    if (info.loopLength != 0 && info.sampleRate != 0)
        metadataValues.setProperty ("_Time", (double) frames / info.sampleRate, nullptr);
    return true;
}

void QLRexReader::readNativeMetadata()
{
    if (rexLoop == nullptr)
        return;
    // The tempo counts thousandths of a beat per minute: 120500 becomes 120.5.
    metadata->setFloat ((float) rexLoop->info.tempo / 1000.0f, "BPM");
    const auto notes = rexLoop->getCreatorText();
    if (notes.isNotEmpty())
        metadata->setString (notes, "Notes");
}
