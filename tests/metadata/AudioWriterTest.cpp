/*
 * Runs the base writer through prepare, write and finish, expecting zero from the write and a line
 * in the log.
 */
#include "QLTestSupport.h"

#include "metadata/writerbase/AudioWriter.h"

TEST (AudioWriter, BaseWriteLogsAndTakesNothing)
{
    qltest::LogCapture log;
    AudioWriter writer;
    writer.prepareToWrite (512);
    juce::AudioBuffer<float> buffer (2, 64);
    EXPECT_EQ (0, writer.write (buffer, 0, 0));
    writer.finishWriting();
    EXPECT_TRUE (log.contains ("core/AudioWriter, line 34"));
}
