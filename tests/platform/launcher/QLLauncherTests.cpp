/*
 * Checks which addresses may leave the program, how a launcher put in place of the current one
 * receives requests, and what the desktop launcher does with real helper processes. The address
 * tables call the static checks directly, while the recording launcher shows that its open calls
 * apply them too. The last test runs real child processes by pointing PATH at folders of its own,
 * then looks at the alerts, at a file the helper writes and at /proc.
 */
#include "platform/launcher/QLLauncher.h"

#include "platform/alerts/QLAlertPresenter.h"
#include "QLScopedEnvironment.h"
#include "QLTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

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
        // The refused web address must leave no trace: the list holds just the mail address that
        // was accepted.
        EXPECT_EQ (recorder.openedURLs(), juce::StringArray ("mailto:someone@example.com"));
    }

    TEST (QLLauncher, AnInstalledLauncherReceivesWhatTheProgramOpensUntilItGoes)
    {
        QLRecordingLauncher recorder;
        {
            // The recorder is declared outside this block because it is still read after the scope
            // has ended and given up its place as the current launcher.
            QLScopedLauncher scoped (recorder);
            EXPECT_TRUE (QLLauncher::current().openURL ("https://example.com/help"));
            // A mail address is refused here although openMailAddress takes it: the two calls
            // accept different schemes.
            EXPECT_FALSE (QLLauncher::current().openURL ("mailto:someone@example.com"));
            QLLauncher::current().revealFile (juce::File ("/tmp"));
        }
        EXPECT_EQ (recorder.openedURLs(), juce::StringArray ("https://example.com/help"));
        EXPECT_EQ (recorder.revealedFiles().size(), 1);
        EXPECT_NE (&QLLauncher::current(), &recorder);
    }

    TEST (QLLauncher, RevealingAFileEndsWithOpeningItsFolderAndNeverUsesAShell)
    {
        // The file is never created, as the test looks only at the commands built for it. Its name
        // has quotes, a blank and "$(x)", which a shell would interpret.
        auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("it's \"quoted\" $(x).wav");
        auto commands = QLDesktopLauncher::revealCommands (file);
        ASSERT_FALSE (commands.empty());
        // A command is a list with the program first and its arguments after it, so a path with
        // blanks stays one argument. The last one opens the parent folder and does not name the
        // file.
        juce::StringArray expected;
        expected.add ("xdg-open");
        expected.add (file.getParentDirectory().getFullPathName());
        EXPECT_EQ (commands.back(), expected);
        for (auto& command : commands)
            EXPECT_NE (command[0], "sh");
    }

    /** The children of this process that ended and were not reaped (defunct), from /proc. */
    int defunctChildren()
    {
        int defunct = 0;
        for (auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
        {
            const auto stat = entry.getChildFile ("stat").loadFileAsString();
            // "pid (name) state ppid ...": the name may hold blanks, the state follows its ")".
            const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {});
            // For "123 (my app) Z 77 ..." the fields start with "Z" and "77", which counts if 77
            // is this process. Folders without a stat file, and processes that went away during
            // the walk, give no fields and are passed over by the size test.
            if (fields.size() > 1 && fields[1].getIntValue() == (int) ::getpid() && fields[0] == "Z")
                ++defunct;
        }
        return defunct;
    }

    // On a machine without xdg-open (and no file manager on D-Bus), revealing a file or opening a
    // page says why nothing shows, in a box (unless the reveal was not the user's) and in the
    // log, and reports failure; where the
    // helper is there, it is started and reaped once it ends, the call after call.
    TEST (QLLauncher, AHelperThatCannotStartIsToldAndOneThatEndsIsReaped)
    {
        qltest::TempFolder folder;
        const auto shown = folder.child ("Shown Sound.wav");
        ASSERT_TRUE (shown.replaceWithText ("x"));
        QLDesktopLauncher desktop;

        {
            QLRecordingAlertPresenter alerts;
            QLScopedAlertPresenter scope (alerts);
            // The folder "empty" is never created, so no helper can be found through PATH while
            // this scope lasts.
            qltest::ScopedEnvironment path ("PATH", folder.child ("empty").getFullPathName());
            // A reveal nobody asked for (the start's after a crash) only logs.
            EXPECT_FALSE (desktop.revealFile (shown, false));
            EXPECT_EQ (alerts.count(), 0);
            EXPECT_FALSE (desktop.revealFile (shown));
            EXPECT_FALSE (desktop.openURL ("https://example.com/help"));
            // An assertion that stops the test here, since the lines below index both alerts: the
            // reveal's comes first, the page's second.
            ASSERT_EQ (alerts.count(), 2);
            EXPECT_EQ (alerts.alerts()[0].title, "Unable to Open");
            EXPECT_TRUE (alerts.alerts()[0].text.contains (shown.getFullPathName())) << alerts.alerts()[0].text;
            EXPECT_TRUE (alerts.alerts()[0].text.contains ("xdg-open could not be started")) << alerts.alerts()[0].text;
            EXPECT_TRUE (alerts.alerts()[1].text.contains ("https://example.com/help")) << alerts.alerts()[1].text;
        }

        // A stand-in xdg-open that ends at once: each call starts it, and none stays defunct.
        const auto helpers = folder.child ("bin");
        ASSERT_TRUE (helpers.createDirectory());
        const auto opened = folder.child ("opened.txt");
        const auto script = helpers.getChildFile ("xdg-open");
        // The script appends its first argument as one line, so the number of lines is the number
        // of starts. The explicit "\n" keeps a carriage return off the interpreter line, which
        // would stop the script from starting.
        ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\necho \"$1\" >> '" + opened.getFullPathName() + "'\n", false, false, "\n"));
        ASSERT_TRUE (script.setExecutePermission (true));
        QLRecordingAlertPresenter alerts;
        QLScopedAlertPresenter scope (alerts);
        // PATH now holds nothing but the script's folder, so other helpers looked up by name are
        // still not found.
        qltest::ScopedEnvironment path ("PATH", helpers.getFullPathName());
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_TRUE (desktop.revealFile (shown));
            EXPECT_TRUE (desktop.openURL ("https://example.com/help"));
        }
        // Three rounds of one reveal and one page make six lines. The helpers run on their own
        // after the calls return, hence the wait.
        EXPECT_TRUE (qltest::waitUntil ([&] { return juce::StringArray::fromLines (opened.loadFileAsString().trim()).size() == 6; }, 60.0))
            << opened.loadFileAsString();
        // Checked after the six lines are there, because a count taken before the helpers had run
        // could be zero without proving anything. An ended child may also stay defunct briefly
        // until it is reaped.
        EXPECT_TRUE (qltest::waitUntil ([&] { return defunctChildren() == 0; }, 60.0)) << defunctChildren() << " defunct";
        EXPECT_EQ (alerts.count(), 0);
    }
}
