#pragma once

#include "QLJuce.h"

#include <memory>

/** The first failure met while a file was written, kept apart from the stream so that it
    outlives it: the format writers own their streams and delete them when they complete the
    file, and tell no one whether that last flush reached the disk. Any thread may record or
    read it. */
class QLWriteStatus
{
public:
    /** Keeps the text when it is the first failure; later ones are dropped. */
    void fail (const juce::String& text);
    bool failed() const;
    juce::String getError() const;

private:
    mutable juce::SpinLock lock;
    juce::String error;
};

/**
    A buffered output stream to one file that records every failed write, seek, flush and the
    close when it is deleted in its QLWriteStatus, naming the file and the system's reason ("No
    space left on device"). It writes from the file's start; a file that is already there is cut
    to nothing first. A flush hands the buffer to the system and does not wait for the disk:
    whoever finishes the file decides that (QLDeferredFileSync).
*/
class QLCheckedFileOutputStream : public juce::OutputStream
{
public:
    QLCheckedFileOutputStream (const juce::File& file, size_t bufferSize, std::shared_ptr<QLWriteStatus> status);
    ~QLCheckedFileOutputStream() override;

    /** False when the file could not be opened (the status says why). */
    bool openedOk() const noexcept  { return fd >= 0; }

    void flush() override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 position) override;
    bool write (const void* data, size_t numBytes) override;

private:
    bool writeOut (const char* data, size_t numBytes);
    void fail (const char* what, int error);

    const juce::File file;
    std::shared_ptr<QLWriteStatus> status;
    int fd = -1;
    juce::HeapBlock<char> buffer;
    size_t bufferSize = 0, buffered = 0;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE (QLCheckedFileOutputStream)
};
