#pragma once

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "QLJuce.h"

#include <chrono>
#include <functional>
#include <mutex>

// Lets tests write EXPECT_EQ ("text", someString) and prints juce::String values readably.
namespace juce
{
inline bool operator== (const char* a, const String& b) noexcept  { return b == a; }
inline bool operator!= (const char* a, const String& b) noexcept  { return b != a; }
inline void PrintTo (const String& s, std::ostream* os)            { *os << '"' << s.toStdString() << '"'; }
}

namespace qltest
{
/** Points DISPLAY at the X display that CTest allocated to the test (the resource "displays",
    see scripts/ctest-displays.sh), before anything opens a connection; without an allocation
    (a test executable run by hand) DISPLAY stays as it is. */
void useAllocatedDisplay();

/** Readies the X server for windows of a process without an application object: interns the
    window-manager atoms that JUCE looks up "if exists" on a connection that stays open for the
    whole run (a bare Xvfb has no window manager), and ignores X errors as the program does. */
void prepareXServer();

/** What a suite's libraries hand to the lower libraries' hooks before its first test, as the
    program does at start-up (the read chain's stages, the scanner's path fields, ...). The test
    main calls it once after JUCE is up; a suite that needs it defines it (SuiteServices.cpp),
    every other suite gets the empty default. */
void installSuiteServices();

/** A fresh folder below the system temp folder, deleted with everything in it on destruction. */
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();

    const juce::File& get() const noexcept  { return folder; }
    juce::File child (const juce::String& relativePath) const  { return folder.getChildFile (relativePath); }

private:
    juce::File folder;
    JUCE_DECLARE_NON_COPYABLE (TempFolder)
};

/** Installs itself as JUCE's current logger for its lifetime and keeps every line written. */
class LogCapture : public juce::Logger
{
public:
    LogCapture();
    ~LogCapture() override;

    juce::StringArray lines() const;
    bool contains (const juce::String& fragment) const;
    void clear();

protected:
    void logMessage (const juce::String& message) override;

private:
    juce::Logger* previous = nullptr;
    mutable std::mutex lock;
    juce::StringArray captured;
};

/** Sets TZ for its lifetime (tzset included) and restores the previous zone afterwards. */
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone (const char* zone);
    ~ScopedTimeZone();

private:
    std::string previous;
    bool hadPrevious = false;
};

/** How long a test waits for something it expects to happen: far beyond what an idle machine
    needs, because one busy with builds can take a hundred times as long, and a wait returns as
    soon as its condition holds, so a passing test never waits for it. Every wait asserted to
    come true uses it (or a longer one where the work itself is long); a wait that shows that
    something does NOT happen in a moment is no deadline and stays short. */
inline constexpr double waitSeconds = 60.0;
inline constexpr int waitMilliseconds = (int) (waitSeconds * 1000.0);
inline constexpr std::chrono::milliseconds waitDuration { waitMilliseconds };

/** Waits until the condition holds or the deadline passes and answers whether it held: what a
    test does whenever it expects something to happen later, on the message loop or another
    thread (ASSERT_TRUE (qltest::waitUntil ([&] { return ...; }))). On the message thread it runs
    the JUCE message loop in short slices meanwhile; on any other thread it only sleeps between
    looks. */
bool waitUntil (const std::function<bool()>& condition, double deadlineSeconds = waitSeconds);

/** Does a user's action again until what it brings holds, as a user clicks again when a click
    brought nothing: acts, waits for `taken` (as waitUntil does) for a pause, and acts again. The
    pause doubles from two seconds at each try, up to sixteen, so that an answer a busy machine
    gives late is not undone by a try that comes too soon (a second click on a menu's title
    closes the menu the first one opened); all within the deadline. For a test's action that can
    land before the window takes it: a click, keys, a drag, a raise. */
bool repeatUntil (const std::function<void()>& act, const std::function<bool()>& taken, double deadlineSeconds = waitSeconds);

/** As waitUntil, but never runs the message loop: for a test that shows what other threads do
    while the message thread stands still (their posts stay queued). */
bool waitUntilHoldingMessages (const std::function<bool()>& condition, double deadlineSeconds = waitSeconds);

/** On the message thread: delivers every message posted to the message loop before the call, and
    what those post in turn to a depth of three, by waiting for a marker that goes round the queue
    three times (the queue delivers in order). Timers and later posts of other threads are not
    waited for. False if the marker did not come back in time. */
bool deliverPostedMessages (double deadlineSeconds = waitSeconds);

/** Runs the JUCE message loop on the calling (message) thread for a fixed time: to show that
    something does NOT happen in it (no second callback; keep it short and say so at the call),
    or to let time pass in a test of a timing behaviour. To wait for something to happen, use
    waitUntil. */
void runMessageLoopFor (int milliseconds);

/** Writes a mono 16-bit 48 kHz WAV file of a sine (amplitude, phase step per frame; silence with
    amplitude 0), replacing the file and making its folder; false when it cannot be written. */
bool writeSineWav (const juce::File& file, int frames, float amplitude = 0.2f, double step = 0.05);

/** Dismisses every popup menu and runs the message loop until their windows are gone, so that
    none outlives the test (a menu window deleted at shutdown trips JUCE's timer queue). Returns
    whether one was showing. */
bool closePopupMenus();

/** A path the suite's build knows, read at run time from "ql-test-paths.txt" beside the test
    executable (written by CMake), so that no checkout's path is compiled into a test:
    "source" is the suite's folder under tests/, "binary" its build folder, and
    "mariadb-runs" where the runs' throwaway MariaDB servers are named (QLTestMariaDB.h).
    Empty when unknown. */
juce::String testPath (const juce::String& key);

/** testPath ("source") as a folder. */
juce::File testSourceFolder();
}
