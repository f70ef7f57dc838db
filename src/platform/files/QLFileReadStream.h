#pragma once

#include "QLJuce.h"

#include <memory>

/** A file opened for reading, as juce::FileInputStream reads it, with each call on the open
    descriptor: its length is the open file's (fstat), and a read goes to the stream's position
    (pread) without a seek first. The framework's stream asks the file system for the length by
    the file's name each time (a walk of the whole path) and seeks before each read elsewhere:
    a scan reading many short files spends more on those calls than on the bytes. Nothing is
    written. One thread at a time. */
class QLFileReadStream : public juce::InputStream
{
public:
    explicit QLFileReadStream (const juce::File& file);
    ~QLFileReadStream() override;

    const juce::File& getFile() const noexcept { return file; }
    /** Whether the file was opened, and why not; a failed read is kept here too. */
    const juce::Result& getStatus() const noexcept { return status; }
    bool openedOk() const noexcept { return handle >= 0; }
    bool failedToOpen() const noexcept { return handle < 0; }

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destination, int maxBytes) override;
    juce::int64 getPosition() override { return position; }
    /** Any position from 0 on, past the end too (where reads give nothing), as for the
        framework's stream; false for a negative one, which leaves the position where it was. */
    bool setPosition (juce::int64 newPosition) override;

    /** Hands a stream opened on a file to the next reader of that file on this thread (the one
        the caller is about to make), for as long as this lives: the file is opened once for the
        look that picks its reader and for the reader. */
    class HandOver
    {
    public:
        explicit HandOver (std::shared_ptr<QLFileReadStream> opened);
        ~HandOver();
        JUCE_DECLARE_NON_COPYABLE (HandOver)
    };
    /** The stream handed over for this file on this thread, once; null when there is none. */
    static std::shared_ptr<QLFileReadStream> takeHandedOver (const juce::File& file);

private:
    const juce::File file;
    int handle = -1;
    juce::int64 position = 0;
    juce::Result status { juce::Result::ok() };

    JUCE_DECLARE_NON_COPYABLE (QLFileReadStream)
};
