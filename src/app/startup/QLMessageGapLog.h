#pragma once

#include "QLJuce.h"

/** For the benchmarks, which start the program as a user would: while the environment names a
    file in QL_MESSAGE_GAP_LOG, every stretch longer than 20 ms in which the message loop ran no
    5 ms timer is appended to it as one line, "<start> <end>" in ms of
    juce::Time::getMillisecondCounterHiRes (the system's monotonic clock, which the bench reads
    too). Each line is written as the loop comes back, so a program ended by a signal loses
    only the stretch it was in. */
class QLMessageGapLog : private juce::Timer
{
public:
    /** The log the environment asks for, or null. */
    static std::unique_ptr<QLMessageGapLog> fromEnvironment();

    explicit QLMessageGapLog (const juce::File& file);
    ~QLMessageGapLog() override;

private:
    void timerCallback() override;

    std::unique_ptr<juce::FileOutputStream> stream;
    double last = 0.0;

    JUCE_DECLARE_NON_COPYABLE (QLMessageGapLog)
};
