#pragma once

#include "scanning/gateway/MetadataIO.h"

#include <memory>

class RexLoop;

/** The metadata reader of REX loops ("REX "): the loop's length, rate, depth and channels, its
    tempo as BPM and its creator texts as Notes. Every reader counts as a user of the REX library,
    which is loaded while any exists; the start-up code keeps one (with an empty path) for the
    program's life. Nothing is ever written into REX files. */
class QLRexReader : public MetadataIO
{
public:
    QLRexReader (const juce::File& file, const juce::String& fileType);
    ~QLRexReader() override;

    void readNativeMetadata() override;
    bool readAudioProperties() override;
    void writeMetadata (bool, bool) override {}

    /** 1 while the REX library is loaded, else 0. */
    int getLibraryStatus() const noexcept  { return libraryStatus; }

private:
    std::unique_ptr<RexLoop> rexLoop;
    int libraryStatus = 0;
};
