/*
 * Races two threads to the first getInstance call, checks that both and a later caller get the
 * same pointer, then feeds FreeImage a broken PNG and looks for its message in the captured log.
 */
#include "widgets/images/QLFreeImage.h"

#include "QLTestSupport.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <thread>

TEST (QLFreeImage, TwoThreadsAskingAtOnceShareOneInstanceThatLogsFreeImageMessages)
{
    qltest::LogCapture log;
    QLFreeImage* seen[2] = {};
    std::thread first ([&] { seen[0] = QLFreeImage::getInstance(); });
    std::thread second ([&] { seen[1] = QLFreeImage::getInstance(); });
    // Both joins must come before seen is read, since the threads fill its slots without a lock.
    first.join();
    second.join();

    ASSERT_NE (seen[0], nullptr);
    EXPECT_EQ (seen[0], seen[1]);
    EXPECT_EQ (QLFreeImage::getInstance(), seen[0]);

    // A PNG signature over garbage: the PNG plug-in reports the failure through the handler.
    BYTE bytes[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 1, 2, 3, 4 };
    FIMEMORY* memory = FreeImage_OpenMemory (bytes, sizeof (bytes));
    FIBITMAP* bitmap = FreeImage_LoadFromMemory (FIF_PNG, memory, 0);
    FreeImage_CloseMemory (memory);
    EXPECT_EQ (bitmap, nullptr);
    EXPECT_TRUE (log.contains ("FreeImage (format " + juce::String ((int) FIF_PNG) + "): "));
    EXPECT_TRUE (log.contains ("JUCE Assertion failure"));
}
