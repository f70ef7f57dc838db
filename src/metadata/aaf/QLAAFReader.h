#pragma once

#include "scanning/gateway/MetadataIO.h"

#include <memory>

/** The metadata reader of AAF files ("AAF "): the first master mob's name ("ClipName") and
    comments, and the bit depth, rate, channels and length of its embedded sound essence. Files
    whose essence lies outside them yield nothing. Never writes. Made by the gateway. */
class QLAAFReader : public MetadataIO
{
public:
    QLAAFReader (const juce::File& file, const juce::String& fileType);
    ~QLAAFReader() override;

    void readNativeMetadata() override;
    bool readAudioProperties() override;
    /** An AAF file takes no embedded record: the write fails (logged), the file stays as it is. */
    void writeMetadata (bool, bool) override;

    /** What the file yielded (empty when it could not be read). */
    boost::shared_ptr<QLCFDictionary> getFileRecord() const;

private:
    struct State;
    std::unique_ptr<State> state;
};
