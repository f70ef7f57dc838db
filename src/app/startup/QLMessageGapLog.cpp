/*
 * Measures how late a 5 ms timer fires on the message loop and writes each interval over 20 ms to
 * a file, the stored time of the previous tick linking one callback to the next.
 */
#include "app/startup/QLMessageGapLog.h"

namespace
{
constexpr int messageGapTimerMs = 5;
constexpr double messageGapLoggedMs = 20.0;
}

std::unique_ptr<QLMessageGapLog> QLMessageGapLog::fromEnvironment()
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("QL_MESSAGE_GAP_LOG", {});

    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return {};

    return std::make_unique<QLMessageGapLog> (juce::File (path));
}

QLMessageGapLog::QLMessageGapLog (const juce::File& file)
{
    stream = std::make_unique<juce::FileOutputStream> (file);

    if (stream->failedToOpen())
    {
        stream.reset();
        return;
    }

    last = juce::Time::getMillisecondCounterHiRes();
    startTimer (messageGapTimerMs);
}

QLMessageGapLog::~QLMessageGapLog()
{
    stopTimer();
}

void QLMessageGapLog::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();

    // Ticks at 1000.0 and 1032.5 are 32.5 ms apart, so "1000.0 1032.5" is written; a gap of
    // exactly 20 ms is not.
    if (now - last > messageGapLoggedMs && stream != nullptr)
    {
        stream->writeText (juce::String (last, 1) + " " + juce::String (now, 1) + "\n", false, false, nullptr);
        stream->flush();
    }

    last = now;
}
