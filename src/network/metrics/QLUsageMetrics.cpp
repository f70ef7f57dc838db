#include "network/metrics/QLUsageMetrics.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite/SQLiteValues.h"
#include "foundation/threads/JuceThreadQueue.h"

#include <boost/make_shared.hpp>

QLUsageMetrics::QLUsageMetrics (const juce::File& folder)
    : file (folder.getChildFile ("analytics.sqlite"))
{
    if (! folder.isDirectory())
        return;

    auto opened = boost::make_shared<QLSQLite>();

    if (opened->open (file.getFullPathName(), false).isNotEmpty())
        return;

    opened->execute ("CREATE TABLE IF NOT EXISTS `log_metrics` (`log_id` integer primary key autoincrement, `timestamp` date,"
                     "`data` text,`type` int)");
    opened->execute ("CREATE INDEX IF NOT EXISTS `metricsstampindex` on `log_metrics` (`timestamp`)");
    opened->execute ("CREATE INDEX IF NOT EXISTS `metricstypeindex` on `log_metrics` (`type`)");
    opened->execute ("CREATE TABLE IF NOT EXISTS `log_searches` (`log_id` integer primary key,`query` text,`username` text,"
                     "`recordcount` integer, `timestamp` date)");
    opened->execute ("CREATE TABLE IF NOT EXISTS `schema` (`schema` TEXT NOT NULL default '',`version` INTEGER)");

    if (auto version = opened->prepare ("select `version` from `schema`"))
        if (version->execute().isEmpty() && version->fetchRow().empty())
            opened->execute ("INSERT into `schema` (`schema`,`version`) VALUES ('analytics',0)");

    auto event = opened->prepare ("INSERT into `log_metrics` (`timestamp`,`data`,`type`) VALUES(datetime('now'),?,?)");
    auto search = opened->prepare ("INSERT into `log_searches` (`query`,`recordcount`,`timestamp`) VALUES (?,?,datetime('now'))");

    if (event == nullptr)
        return;

    statements[0] = event;
    statements[1] = search;
    database = opened;
    queue = std::make_unique<JuceThreadQueue> ("metrics", 5);
}

QLUsageMetrics::~QLUsageMetrics()
{
    close();
}

bool QLUsageMetrics::isOpen() const
{
    const juce::ScopedLock sl (lock);
    return queue != nullptr;
}

void QLUsageMetrics::logEvent (const juce::var& value, LogType eventType)
{
    const juce::ScopedLock sl (lock);

    if (queue == nullptr)
        return;

    // The value is copied: the caller may change its object once this returns.
    auto copy = value.clone();
    queue->addCall ([this, copy, eventType] { writeEvent (copy, eventType); });
}

void QLUsageMetrics::writeEvent (juce::var value, LogType eventType)
{
    auto statement = statements[0];
    if (statement == nullptr)
        return;

    try
    {
        statement->bindString (1, juce::JSON::toString (value, true));
        statement->bindInt (2, eventType);
        statement->run();
    }
    catch (...)
    {
        juce::Logger::writeToLog ("QLUsageMetrics: event write failed");
    }
}

void QLUsageMetrics::close()
{
    std::unique_ptr<JuceThreadQueue> finishing;
    {
        const juce::ScopedLock sl (lock);
        finishing = std::move (queue);
    }

    // The queue's destructor runs every event queued before it, then ends the thread.
    finishing.reset();

    statements.clear();
    database = nullptr;
}
