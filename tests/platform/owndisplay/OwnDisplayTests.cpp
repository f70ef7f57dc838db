#include "QLTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

// Each test that runs has an X display of its own (scripts/ctest-displays.sh): its clipboard,
// input focus and window stack are the test's alone. The two tests here show it. CTest starts
// them first and side by side (the highest cost of the run, tests/platform/CMakeLists.txt); they
// meet in a folder named after the CTest process, and each in turn shows a window with the
// focus, copies a text of its own to the clipboard and waits until the other has done the same.
// Then, for a second, both read their own text back and find their window still focused. On a
// display shared by both, the later copy and focus take them from the earlier test, which fails.

namespace
{
constexpr double meetingSeconds = qltest::waitSeconds;   // a start delayed on a loaded machine, never a hang

class OwnDisplay : public ::testing::Test
{
protected:
    ~OwnDisplay() override
    {
        // Each leaves its "done" for the other to see and removes the other's: the folder is
        // empty, and goes, once the test that ends last has left.
        for (auto& file : written)
            file.deleteFile();
        folder.deleteFile();
    }

    /** Runs this test's side of the meeting: `self` and `other` name the two tests. */
    void keepClipboardAndFocusBesideTheOther (const juce::String& self, const juce::String& other)
    {
        // Both tests make the folder at once: the one that loses the race finds it made.
        folder.createDirectory();
        ASSERT_TRUE (folder.isDirectory());
        // A line that an earlier run's test of this name left (its process is gone) is no partner.
        forgetOtherIfGone (other);

        say (self, "ready");
        const auto line = waitForOther (other, "ready");
        otherProcess = line.getIntValue();
        if (line.isEmpty())
            GTEST_SKIP() << "the other test of the pair did not run beside this one (one job, or a filter)";
        EXPECT_NE (line.fromFirstOccurrenceOf (" ", false, false), display()) << "both tests run on one display";

        juce::Component window;
        window.setBounds (60, 60, 200, 120);
        window.setWantsKeyboardFocus (true);
        window.addToDesktop (0);
        window.setVisible (true);
        window.toFront (true);
        ASSERT_TRUE (qltest::waitUntil ([&] { return window.getPeer() != nullptr && window.getPeer()->isFocused(); }));

        const auto text = self + " of process " + juce::String ((int) ::getpid()) + " " + juce::Uuid().toString();
        juce::SystemClipboard::copyTextToClipboard (text);
        EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), text);
        say (self, "copied");
        // The other test shows its window and copies its text now too, if it has not already.
        EXPECT_TRUE (waitForOther (other, "copied").isNotEmpty()) << "the other test did not get as far as its copy";

        const auto end = juce::Time::getMillisecondCounterHiRes() + 1000.0;
        while (juce::Time::getMillisecondCounterHiRes() < end)
        {
            const auto read = juce::SystemClipboard::getTextFromClipboard();
            const bool focused = window.getPeer()->isFocused();
            EXPECT_EQ (read, text);
            EXPECT_TRUE (focused) << "the window lost the display's focus";
            if (read != text || ! focused)
                break;
            qltest::runMessageLoopFor (50);
        }

        // Neither leaves (giving up its clipboard and window) while the other still reads.
        say (self, "done");
        written.removeLast();
        if (waitForOther (other, "done").isNotEmpty())
            written.add (folder.getChildFile (other + ".done"));
    }

private:
    juce::File folder = juce::File (qltest::testPath ("binary")).getChildFile ("own-display-" + juce::String ((int) ::getppid()));
    juce::Array<juce::File> written;
    int otherProcess = 0;

    static juce::String display()
    {
        return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    }

    /** <test>.<step> holds "<process> <display>", written whole. */
    void say (const juce::String& self, const juce::String& step)
    {
        const auto file = folder.getChildFile (self + "." + step);
        juce::TemporaryFile temporary (file);
        ASSERT_TRUE (temporary.getFile().replaceWithText (juce::String ((int) ::getpid()) + " " + display()));
        ASSERT_TRUE (temporary.overwriteTargetFileWithTemporary());
        written.add (file);
    }

    /** The other test's line for the step; empty when it did not come within the deadline or
        the other process has gone. */
    juce::String waitForOther (const juce::String& other, const juce::String& step)
    {
        const auto file = folder.getChildFile (other + "." + step);
        qltest::waitUntil ([&] { return file.existsAsFile() || (otherProcess > 0 && ::kill (otherProcess, 0) != 0); },
                           meetingSeconds);
        return file.existsAsFile() ? file.loadFileAsString() : juce::String();
    }

    void forgetOtherIfGone (const juce::String& other)
    {
        for (auto& file : folder.findChildFiles (juce::File::findFiles, false, other + ".*"))
            if (const int pid = file.loadFileAsString().getIntValue(); pid <= 0 || ::kill (pid, 0) != 0)
                file.deleteFile();
    }
};

TEST_F (OwnDisplay, OneOfTwoTestsRunningTogetherKeepsItsClipboardAndFocus)
{
    keepClipboardAndFocusBesideTheOther ("one", "other");
}

TEST_F (OwnDisplay, TheOtherOfTwoTestsRunningTogetherKeepsItsClipboardAndFocus)
{
    keepClipboardAndFocusBesideTheOther ("other", "one");
}
} // namespace
