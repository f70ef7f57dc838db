#include "QLTestSupport.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <memory>
#include <string>

namespace qltest
{
void useAllocatedDisplay()
{
    const char* count = std::getenv ("CTEST_RESOURCE_GROUP_COUNT");
    if (count == nullptr)
        return;

    // Group <n> is named in CTEST_RESOURCE_GROUP_<n> ("displays") and its allocation in
    // CTEST_RESOURCE_GROUP_<n>_DISPLAYS ("id:<id>,slots:<slots>"; the id is the display number).
    const int groups = std::atoi (count);
    for (int group = 0; group < groups; ++group)
    {
        const auto name = "CTEST_RESOURCE_GROUP_" + std::to_string (group);
        const char* type = std::getenv (name.c_str());
        const char* allocation = std::getenv ((name + "_DISPLAYS").c_str());
        if (type != nullptr && std::string (type) == "displays" && allocation != nullptr)
        {
            const std::string text (allocation);
            if (text.rfind ("id:", 0) == 0)
                ::setenv ("DISPLAY", (":" + text.substr (3, text.find (',') - 3)).c_str(), 1);
        }
        ::unsetenv ((name + "_DISPLAYS").c_str());
        ::unsetenv (name.c_str());
    }
    // A test executable that a test starts (a child body, the program with a display of its
    // test's choosing) goes by the DISPLAY it inherits, not by its parent's allocation.
    ::unsetenv ("CTEST_RESOURCE_GROUP_COUNT");
}

// A bare Xvfb server has no window manager, so atoms such as WM_STATE do not exist yet; JUCE
// looks them up "if exists" and a top-level window then fails with BadAtom. Interning them on a
// connection that stays open for the whole run (the server drops atoms when its last client
// leaves) lets windows, alert windows and progress windows open under Xvfb.
void prepareXServer()
{
    auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr)
        return;

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
    if (openDisplay == nullptr || internAtom == nullptr)
        return;

    // JUCE installs its forgiving X error handler only inside an application object, which tests
    // have none of; Xlib's default handler ends the process on any error (a window that vanished
    // between JUCE's listing of the windows and its query of one of them: BadWindow), so errors
    // are ignored here as the program ignores them.
    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);
    if (auto setErrorHandler = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
        setErrorHandler ([] (void*, void*) { return 0; });

    // One connection for the whole run, however many fixtures ask for it: it must outlive every
    // test, and it is closed at exit, after the tests and before the leak checker looks (whose
    // exit handler was installed before main).
    using CloseDisplay = int (*) (void*);
    static void* keptDisplay = nullptr;
    static CloseDisplay closeDisplay = nullptr;
    if (keptDisplay != nullptr)
        return;
    keptDisplay = openDisplay (nullptr);
    if (keptDisplay == nullptr)
        return;

    for (auto* name : { "WM_STATE", "WM_CHANGE_STATE", "WM_PROTOCOLS", "WM_TAKE_FOCUS",
                        "WM_DELETE_WINDOW", "_NET_WM_PING", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                        "_NET_WM_WINDOW_TYPE", "_NET_FRAME_EXTENTS", "_NET_WORKAREA" })
        internAtom (keptDisplay, name, 0);

    closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay"));
    if (closeDisplay != nullptr)
        std::atexit ([] { closeDisplay (keptDisplay); });
}

TempFolder::TempFolder()
{
    folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                 .getChildFile ("qltest_" + juce::Uuid().toString());
    folder.createDirectory();
}

TempFolder::~TempFolder()
{
    folder.deleteRecursively();
}

LogCapture::LogCapture()
{
    previous = juce::Logger::getCurrentLogger();
    juce::Logger::setCurrentLogger (this);
}

LogCapture::~LogCapture()
{
    juce::Logger::setCurrentLogger (previous);
}

juce::StringArray LogCapture::lines() const
{
    std::lock_guard<std::mutex> guard (lock);
    return captured;
}

bool LogCapture::contains (const juce::String& fragment) const
{
    std::lock_guard<std::mutex> guard (lock);
    for (auto& line : captured)
        if (line.contains (fragment))
            return true;
    return false;
}

void LogCapture::clear()
{
    std::lock_guard<std::mutex> guard (lock);
    captured.clear();
}

void LogCapture::logMessage (const juce::String& message)
{
    std::lock_guard<std::mutex> guard (lock);
    captured.add (message);
}

ScopedTimeZone::ScopedTimeZone (const char* zone)
{
    if (const char* current = std::getenv ("TZ"))
    {
        previous = current;
        hadPrevious = true;
    }
    setenv ("TZ", zone, 1);
    tzset();
}

ScopedTimeZone::~ScopedTimeZone()
{
    if (hadPrevious)
        setenv ("TZ", previous.c_str(), 1);
    else
        unsetenv ("TZ");
    tzset();
}

void runMessageLoopFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

namespace
{
bool waitForCondition (const std::function<bool()>& condition, double deadlineSeconds, bool runMessages)
{
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    const bool pump = runMessages && messages != nullptr && messages->isThisTheMessageThread();
    const auto end = juce::Time::getMillisecondCounterHiRes() + deadlineSeconds * 1000.0;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return condition();

        if (pump)
            messages->runDispatchLoopUntil (2);
        else
            juce::Thread::sleep (1);
    }
    return true;
}
}

bool waitUntil (const std::function<bool()>& condition, double deadlineSeconds)
{
    return waitForCondition (condition, deadlineSeconds, true);
}

bool waitUntilHoldingMessages (const std::function<bool()>& condition, double deadlineSeconds)
{
    return waitForCondition (condition, deadlineSeconds, false);
}

bool repeatUntil (const std::function<void()>& act, const std::function<bool()>& taken, double deadlineSeconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + deadlineSeconds * 1000.0;
    for (double pause = 2.0;; pause = std::min (pause * 2.0, 16.0))
    {
        act();
        const auto left = (end - juce::Time::getMillisecondCounterHiRes()) / 1000.0;
        if (waitUntil (taken, std::max (0.0, std::min (pause, left))))
            return true;
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return false;
    }
}

bool deliverPostedMessages (double deadlineSeconds)
{
    // Each round posts the marker behind whatever the messages before it posted. The marker
    // shares its count, so one still queued after a missed deadline harms nothing.
    struct Marker
    {
        static void post (std::shared_ptr<std::atomic<int>> rounds)
        {
            juce::MessageManager::callAsync ([rounds] { if (++*rounds < 3) post (rounds); });
        }
    };

    auto rounds = std::make_shared<std::atomic<int>> (0);
    Marker::post (rounds);
    return waitUntil ([rounds] { return rounds->load() >= 3; }, deadlineSeconds);
}

bool writeSineWav (const juce::File& file, int frames, float amplitude, double step)
{
    juce::AudioBuffer<float> buffer (1, frames);
    for (int i = 0; i < frames; ++i)
        buffer.setSample (0, i, amplitude * (float) std::sin (i * step));

    file.getParentDirectory().createDirectory();
    file.deleteFile();
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (file.createOutputStream().release(),
                                                                                            48000.0, 1, 16, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, 0, frames);
}

bool closePopupMenus()
{
    const bool wasShowing = juce::PopupMenu::dismissAllActiveMenus();
    // A dismissed window goes on the message loop; dismissing answers false once none is left.
    waitUntil ([] { return ! juce::PopupMenu::dismissAllActiveMenus(); });
    return wasShowing;
}

juce::String testPath (const juce::String& key)
{
    static const juce::StringPairArray paths = []
    {
        juce::StringPairArray result;
        const auto file = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                              .getSiblingFile ("ql-test-paths.txt");
        juce::StringArray lines;
        lines.addLines (file.loadFileAsString());
        for (const auto& line : lines)
            if (line.containsChar ('='))
                result.set (line.upToFirstOccurrenceOf ("=", false, false),
                            line.fromFirstOccurrenceOf ("=", false, false));
        return result;
    }();

    return paths[key];
}

juce::File testSourceFolder()
{
    return juce::File (testPath ("source"));
}
}
