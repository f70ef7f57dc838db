// Writes the seed pieces that only the program's own code can make, for make-seeds.py: the own
// chunks of a sample record as the metadata parser builds them (QLED and QLGZ are enciphered, QLXL
// carries the record text), and an AAF file of the program's own form as the AAF export writes it.
//
//     ql_fuzz_seed_bodies <folder>
#include "FuzzSupport.h"

#include "foundation/values/QLCFDictionary.h"
#include "metadata/aaf/QLAAF.h"
#include "metadata/parser/QLMetadataParser.h"
#include "scanning/gateway/KeyedMemoryBlock.h"

#include <boost/make_shared.hpp>

#include <cstdio>

namespace
{
bool writeSeedBody (const juce::File& folder, const char* name, const juce::MemoryBlock& body)
{
    return folder.getChildFile (name).replaceWithData (body.getData(), body.getSize());
}

juce::MemoryBlock seedTextBlock (const juce::String& text)
{
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: ql_fuzz_seed_bodies <folder>\n");
        return 2;
    }
    qlfuzz::silenceLogging();
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    auto record = boost::make_shared<QLCFDictionary>();
    record->setString ("Door slam, heavy wooden", "Description");
    record->setString ("DOORS", "Category");
    record->setString ("Foley Vol 2", "Library");
    record->setString ("CD12/7", "Source");
    record->setInt (120, "BPM");
    record->setDouble (0.75, "Rating");
    record->setBool (true, "Locked");
    record->setData (juce::MemoryBlock ("\xff\xd8\xff\xd9", 4), "Picture");

    KeyedMemoryBlock chunks;
    QLMetadataParser::writeQledChunk (record, chunks);
    QLMetadataParser::writeQlgzChunk (record, chunks);
    bool ok = chunks.get ("QLED") != nullptr && chunks.get ("QLGZ") != nullptr;
    ok = ok && writeSeedBody (folder, "qled.bin", *chunks.get ("QLED"));
    ok = ok && writeSeedBody (folder, "qlgz.bin", *chunks.get ("QLGZ"));
    ok = ok && writeSeedBody (folder, "record.xml", seedTextBlock (QLMetadataParser::ownChunkText (*record)));

    // The export of a stereo sound: one master mob with comments, two channels of 16-bit PCM.
    const auto aaf = folder.getChildFile ("edit.aaf");
    aaf.deleteFile();
    {
        QLAAF writer (aaf.getFullPathName());
        juce::StringPairArray comments;
        comments.set ("Description", "Door slam");
        comments.set ("Filepath", "/Sounds/door.wav");
        ok = ok && writer.setMobNameAndComments ("Door", comments).wasOk();
        ok = ok && writer.addAudioChannel (1, 48000, 16).wasOk();
        ok = ok && writer.addAudioChannel (2, 48000, 16).wasOk();
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        buffer.setSample (0, 10, 0.5f);
        writer.write (buffer, 0, 64);
    }
    ok = ok && aaf.existsAsFile();

    if (! ok)
        std::fprintf (stderr, "ql_fuzz_seed_bodies: a seed body could not be made\n");
    return ok ? 0 : 1;
}
