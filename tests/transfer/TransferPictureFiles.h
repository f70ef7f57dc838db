#pragma once

#include "ExternalTool.h"
#include "QLTestSupport.h"

#include "foundation/values/QLCFDictionary.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "scanning/gateway/QLScanArtwork.h"

#include <boost/make_shared.hpp>

/** The sounds with pictures that the transfer suite's picture tests write and read back. */
namespace picturetest
{
/** A picture of that size (a test pattern, so that every reduction of it differs) as a JPEG. */
inline juce::File writeCover (const juce::File& file, int side)
{
    file.getParentDirectory().createDirectory();
    qltest::runToolOrFail ({ "ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                             "testsrc=size=" + juce::String (side) + "x" + juce::String (side), "-frames:v", "1",
                             file.getFullPathName() });
    return file;
}

/** A second of sound as an MP3 whose ID3 tag holds the picture file as its front cover. */
inline juce::File writeMp3WithCover (const juce::File& mp3, const juce::File& cover)
{
    mp3.getParentDirectory().createDirectory();
    const auto wav = mp3.getSiblingFile (mp3.getFileNameWithoutExtension() + "-made.wav");
    qltest::runToolOrFail ({ "sox", "-D", "-r", "44100", "-n", "-b", "16", "-c", "2", wav.getFullPathName(), "synth", "1", "sine", "440" });
    qltest::runToolOrFail ({ "lame", "--quiet", wav.getFullPathName(), mp3.getFullPathName() });
    qltest::runToolOrFail ({ "mid3v2", "--picture", cover.getFullPathName() + "::3:image/jpeg", mp3.getFullPathName() });
    wav.deleteFile();
    return mp3;
}

/** The file's record as the library keeps it: read by the gateway, its picture the scan's
    bounded, fitted copy. */
inline boost::shared_ptr<QLCFDictionary> libraryRecordOf (const juce::File& file)
{
    auto record = boost::make_shared<QLCFDictionary> (*QLAudioScanner (file).getMetadata());
    if (const auto own = record->getData ("Picture"))
        if (const auto copy = QLScanArtwork::fitted (*own))
            record->setData (*copy, "Picture");
    return record;
}

/** The picture exiftool finds in the file, as bytes (empty when none). */
inline juce::MemoryBlock pictureExiftoolReads (const juce::File& file, const juce::File& scratch)
{
    scratch.createDirectory();
    const auto picture = scratch.getChildFile (file.getFileNameWithoutExtension() + ".picture");
    picture.deleteFile();
    qltest::runToolOrFail ({ "exiftool", "-q", "-b", "-Picture", "-w!", scratch.getFullPathName() + "/%f.picture",
                             file.getFullPathName() });
    juce::MemoryBlock bytes;
    if (picture.existsAsFile())
        picture.loadFileAsData (bytes);
    picture.deleteFile();
    return bytes;
}
}
