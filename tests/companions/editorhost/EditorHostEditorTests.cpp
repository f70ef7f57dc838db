#include "BridgeTestSupport.h"

#include <dlfcn.h>

using bridgetest::BridgeProcess;

namespace
{
/** JUCE writes a window's decoration hints only when the server knows _MOTIF_WM_HINTS, as it does
    once a window manager runs; a bare Xvfb learns the atom here, on a connection kept open. */
void internMotifHintsAtom()
{
    static void* display = nullptr;
    if (display != nullptr)
        return;
    auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr)
        return;
    auto openDisplay = reinterpret_cast<void* (*) (const char*)> (dlsym (x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<unsigned long (*) (void*, const char*, int)> (dlsym (x11, "XInternAtom"));
    auto flush = reinterpret_cast<int (*) (void*)> (dlsym (x11, "XFlush"));
    if (openDisplay == nullptr || internAtom == nullptr || (display = openDisplay (nullptr)) == nullptr)
        return;
    internAtom (display, "_MOTIF_WM_HINTS", 0);
    if (flush != nullptr)
        flush (display);
}

juce::String runTool (const juce::StringArray& command)
{
    juce::ChildProcess tool;
    if (! tool.start (command))
        return {};
    auto output = tool.readAllProcessOutput();
    tool.waitForProcessToFinish (qltest::waitMilliseconds);
    return output;
}

/** The id of a top-level window whose top-left corner is at (x, y), as xwininfo lists the root's
    children ("0x2a00007 "title": ("class" "class")  360x240+10+100  +10+100"); empty when none. */
juce::String topLevelWindowAt (int x, int y)
{
    const auto corner = "+" + juce::String (x) + "+" + juce::String (y);
    for (const auto& line : juce::StringArray::fromLines (runTool ({ "xwininfo", "-root", "-children" })))
    {
        const auto tokens = juce::StringArray::fromTokens (line.trim(), " ", "\"");
        if (tokens.size() >= 3 && tokens[0].startsWith ("0x") && tokens[tokens.size() - 1] == corner)
            return tokens[0];
    }
    return {};
}

/** The window's _MOTIF_WM_HINTS as its five words (flags, functions, decorations, ...). */
juce::Array<juce::int64> motifHints (const juce::String& window)
{
    juce::Array<juce::int64> words;
    const auto text = runTool ({ "xprop", "-id", window, "_MOTIF_WM_HINTS" });
    for (const auto& token : juce::StringArray::fromTokens (text.fromFirstOccurrenceOf ("=", false, false), ",", ""))
        words.add (token.trim().startsWith ("0x") ? token.trim().substring (2).getHexValue64() : token.trim().getLargeIntValue());
    return words;
}
}

TEST (EditorHostEditor, AnEditorIsShownAtTenHundredWithATitleBarAndCloseButtonUntilEnded)
{
    if (! bridgetest::debianEffect().existsAsFile())
        GTEST_SKIP() << "dpf-plugins-vst is not installed (scripts/packages.txt)";
    qltest::prepareXServer();
    internMotifHintsAtom();

    for (const auto& plugIn : { bridgetest::debianEffect(), bridgetest::testPlugInBundle() })
    {
        SCOPED_TRACE (plugIn.getFullPathName().toStdString());
        BridgeProcess process;
        ASSERT_TRUE (process.start ({ plugIn.getFullPathName() }));
        // The channel count is logged just after the editor's opening, as a line of its own.
        ASSERT_TRUE (qltest::waitUntilHoldingMessages ([&] { return process.logContains ("OPENED EDITOR")
                                                                    && process.logContains ("OutChannels:"); }));
        const auto log = process.log();
        EXPECT_LT (log.indexOf ("Opening:" + plugIn.getFullPathName()), log.indexOf ("OPENED EDITOR"));
        EXPECT_TRUE (log.contains ("OutChannels:2"));

        juce::String window;
        ASSERT_TRUE (qltest::waitUntilHoldingMessages ([&] { window = topLevelWindowAt (10, 100); return window.isNotEmpty(); }));
        // The hints may follow the window's first listing by a moment.
        juce::Array<juce::int64> hints;
        ASSERT_TRUE (qltest::waitUntilHoldingMessages ([&] { hints = motifHints (window); return hints.size() >= 3; }));
        EXPECT_NE (hints[1] & 32, 0) << "close function";
        EXPECT_NE (hints[2] & 8, 0) << "title bar decoration";
        EXPECT_EQ (hints[1] & 8, 0) << "no minimise button";

        EXPECT_EQ (process.waitForExit (0.5), -1) << "it runs until ended from outside";
        process.kill();
    }
}

TEST (EditorHostEditor, WithoutAnEditorTheBridgeEndsAfterThreeSecondsAndWithoutAPlugInAtOnce)
{
    qltest::prepareXServer();
    BridgeProcess waiting;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (waiting.start ({ bridgetest::fixture ("NoEditor").getFullPathName() }));
    {
        // Started beside the one that waits its three seconds: this one has no wait, and ends first.
        BridgeProcess none;
        ASSERT_TRUE (none.start ({ bridgetest::fixture ("None").getFullPathName() }));
        EXPECT_EQ (none.waitForExit (qltest::waitSeconds), 0);
        EXPECT_FALSE (waiting.hasExited()) << "no three-second wait";
        EXPECT_TRUE (none.logContains ("Opening:" + bridgetest::fixture ("None").getFullPathName()));
    }
    EXPECT_EQ (waiting.waitForExit (qltest::waitSeconds), 0);
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - started, 2900.0);
    EXPECT_TRUE (waiting.logContains ("Opening:"));
    EXPECT_FALSE (waiting.logContains ("OPENED EDITOR"));
}
