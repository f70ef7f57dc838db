#include "platform/launcher/QLLauncher.h"

#include <gtest/gtest.h>

namespace
{
    TEST (QLLauncher, OnlyHttpAndHttpsAddressesThatParseAreOpened)
    {
        struct Case { const char* address; bool opened; };
        const Case cases[] = {
            { "https://example.com/help/page.html", true },
            { "http://example.com", true },
            { "HTTPS://example.com/a?b=c", true },
            { "ftp://example.com/file", false },
            { "file:///etc/passwd", false },
            { "javascript:alert(1)", false },
            { "https://", false },
            { "", false },
            { " https://example.com", false },
            { "https://example.com/\"; touch /tmp/owned; \"", false },
            { "https://example.com/$(touch /tmp/owned)", false },   // not a well-formed address
            { "https://example.com/a\nb", false },
        };
        for (auto& c : cases)
            EXPECT_EQ (QLLauncher::isOpenableAddress (c.address), c.opened) << c.address;
    }

    TEST (QLLauncher, OnlyMailtoAddressesOfOneMailboxGoToTheMailProgram)
    {
        struct Case { const char* address; bool opened; };
        const Case cases[] = {
            { "mailto:someone@example.com", true },
            { "MAILTO:someone@example.com?subject=Hello", true },
            { "someone@example.com", false },
            { "mailto:", false },
            { "mailto:@example.com", false },
            { "mailto:someone@localhost", false },
            { "mailto:a@b@example.com", false },
            { "mailto:someone@example.com --help", false },
            { "mailto:someone@example.com\"; touch /tmp/owned; \"", false },
            { "mailto:someone@example.com`id`", false },
            { "https://example.com", false },
        };
        for (auto& c : cases)
            EXPECT_EQ (QLLauncher::isOpenableMailAddress (c.address), c.opened) << c.address;

        QLRecordingLauncher recorder;
        EXPECT_TRUE (recorder.openMailAddress ("mailto:someone@example.com"));
        EXPECT_FALSE (recorder.openMailAddress ("https://example.com"));
        EXPECT_EQ (recorder.openedURLs(), juce::StringArray ("mailto:someone@example.com"));
    }

    TEST (QLLauncher, AnInstalledLauncherReceivesWhatTheProgramOpensUntilItGoes)
    {
        QLRecordingLauncher recorder;
        {
            QLScopedLauncher scoped (recorder);
            EXPECT_TRUE (QLLauncher::current().openURL ("https://example.com/help"));
            EXPECT_FALSE (QLLauncher::current().openURL ("mailto:someone@example.com"));
            QLLauncher::current().revealFile (juce::File ("/tmp"));
        }
        EXPECT_EQ (recorder.openedURLs(), juce::StringArray ("https://example.com/help"));
        EXPECT_EQ (recorder.revealedFiles().size(), 1);
        EXPECT_NE (&QLLauncher::current(), &recorder);
    }

    TEST (QLLauncher, RevealingAFileEndsWithOpeningItsFolderAndNeverUsesAShell)
    {
        auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("it's \"quoted\" $(x).wav");
        auto commands = QLDesktopLauncher::revealCommands (file);
        ASSERT_FALSE (commands.empty());
        juce::StringArray expected;
        expected.add ("xdg-open");
        expected.add (file.getParentDirectory().getFullPathName());
        EXPECT_EQ (commands.back(), expected);
        for (auto& command : commands)
            EXPECT_NE (command[0], "sh");
    }
}
