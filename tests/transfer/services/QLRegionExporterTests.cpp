#include "QLTestSupport.h"

#include "transfer/services/QLRegionExporter.h"

#include <atomic>
#include <thread>

namespace
{
// An exporter whose slices "finish" when the test says so.
struct FinishingRegionExporter : QLRegionExporter
{
    using QLRegionExporter::addWrittenFile;
};
}

TEST (QLRegionExporter, ClearingEmptiesTheWrittenFilesUnderTheMainLock)
{
    FinishingRegionExporter exporter;
    exporter.addWrittenFile ("/xfer/a_01.wav");
    exporter.addWrittenFile ("/xfer/a_02.wav");
    EXPECT_EQ ((juce::StringArray { "/xfer/a_01.wav", "/xfer/a_02.wav" }), exporter.getWrittenFiles());

    // While another holder of the main lock (the exporter's timer) is inside, the clearing waits.
    std::atomic<bool> cleared { false };
    {
        const juce::ScopedLock sl (exporter.getLock());
        std::thread clearing ([&] { exporter.clearWrittenFiles(); cleared = true; });
        juce::Thread::sleep (50);   // shows that the clearing does not get in meanwhile
        EXPECT_FALSE (cleared.load());
        EXPECT_EQ (2, exporter.getWrittenFiles().size());   // the lock is re-entrant for its holder
        const juce::ScopedUnlock unlock (exporter.getLock());
        clearing.join();
    }
    EXPECT_TRUE (cleared.load());
    EXPECT_TRUE (exporter.getWrittenFiles().isEmpty());
}
