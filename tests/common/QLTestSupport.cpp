#include "QLTestSupport.h"

#include <cstdlib>
#include <ctime>

namespace qltest
{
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

bool runMessageLoopUntil (const std::function<bool()>& predicate, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    while (! predicate())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return predicate();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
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
