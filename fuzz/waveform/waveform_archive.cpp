// Overview archives as the program reads them from the overview cache rows, the shared
// database's overview rows, ".qlwf" side files and overview files fetched over HTTP: one
// serialised WaveData through QLWaveformArchiver::unarchive (and unarchiveBlock, the spectrogram
// cache's form). What unarchives must archive again and unarchive to the same channels: an
// archive of them that reads back otherwise aborts. (Blocks are compared by hand: JUCE's
// comparison hands two empty blocks' null data to memcmp.)
#include "FuzzSupport.h"

#include "waveform/archiver/QLWaveformArchiver.h"

#include <boost/make_shared.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const auto blocks = QLWaveformArchiver::unarchive (data, size);
    QLWaveformArchiver::unarchiveBlock (boost::make_shared<juce::MemoryBlock> (data, size));

    if (blocks.isEmpty() || blocks.getFirst() == nullptr || blocks.getFirst()->getSize() == 0)
        return 0;
    for (const auto& block : blocks)
        if (block == nullptr)
        {
            std::fprintf (stderr, "waveform_archive: a channel without a block\n");
            std::abort();
        }

    const auto again = QLWaveformArchiver::archive (blocks, "/fuzz/sound.wav");
    if (again == nullptr)
        return 0;
    const auto back = QLWaveformArchiver::unarchive (again->getData(), again->getSize());
    bool same = back.size() == blocks.size();
    for (int i = 0; same && i < blocks.size(); ++i)
        same = back[i] != nullptr && back[i]->getSize() == blocks[i]->getSize()
               && (blocks[i]->getSize() == 0 || std::memcmp (back[i]->getData(), blocks[i]->getData(), blocks[i]->getSize()) == 0);
    if (! same)
    {
        std::fprintf (stderr, "waveform_archive: the channels archived again read back otherwise\n");
        std::abort();
    }
    return 0;
}
