#include "QLTestSupport.h"

#include "tags/services/QLAutoLookup.h"

using namespace qltest;

TEST (QLAutoLookup, LocatesStoredPathsWithoutAssertions)
{
    TempFolder folder;
    const auto present = folder.child ("Door.wav");
    present.replaceWithText ("x");

    LogCapture log;
    EXPECT_EQ (QLAutoLookup::locateFile (present.getFullPathName()), present);
    EXPECT_EQ (QLAutoLookup::locateFile (folder.child ("Gone.wav").getFullPathName()), folder.child ("Gone.wav"));
    EXPECT_EQ (QLAutoLookup::locateFile ("relative/Door.wav"), juce::File());
    EXPECT_FALSE (QLAutoLookup::locateFile ("https://example.com/door.wav").exists());
    EXPECT_FALSE (log.contains ("JUCE Assertion"));
}
