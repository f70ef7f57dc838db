#include "app/startup/QLLogArchive.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "platform/files/RegularFileRead.h"

#include <sqlite3.h>

#include <ctime>

juce::String QLLogArchive::formatTimestamp (juce::Time time)
{
    auto seconds = (std::time_t) (time.toMilliseconds() / 1000);
    std::tm local {};
    ::localtime_r (&seconds, &local);
    char text[32];
    std::strftime (text, sizeof (text), "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

bool QLLogArchive::archive (const juce::File& logFile, const juce::File& archiveFile, juce::Time now, juce::String* refusal)
{
    // Read before the archive is opened: a log of the limit or more is not archived, and a name
    // that is no regular file (a FIFO, a link to a device) is neither waited on nor read.
    auto bytes = boost::shared_ptr<juce::MemoryBlock> (new juce::MemoryBlock());
    const auto outcome = qlfiles::readRegularFile (logFile, maximumLogSize - 1, *bytes);
    if (outcome != qlfiles::ReadOutcome::read)
    {
        if (refusal != nullptr && outcome != qlfiles::ReadOutcome::missing)
            *refusal = "Not read: " + logFile.getFullPathName() + " " + qlfiles::describe (outcome, maximumLogSize - 1);
        return false;
    }

    QLSQLite archive;

    if (const auto error = archive.open (archiveFile.getFullPathName(), false); error.isNotEmpty())
    {
        if (refusal != nullptr)
            *refusal = "Log not archived: " + error;
        return false;
    }

    archive.execute ("CREATE TABLE IF NOT EXISTS `log` (`timestamp` DATE PRIMARY KEY, `data` TEXT )");

    bool stored = false;

    {
        // The key has a resolution of one second; a start within the same second as the last
        // one would lose its log to the key, so it is stored a second later instead.
        for (int attempt = 0; attempt < 2 && ! stored; ++attempt)
        {
            auto statement = archive.prepare ("INSERT INTO `log` (`timestamp`,`data`) VALUES (?,?)");

            if (statement == nullptr)
                break;

            statement->bindString (1, formatTimestamp (now + juce::RelativeTime::seconds (attempt)));
            statement->bindMemoryBlock (2, bytes);
            stored = statement->run();

            if (! stored && (archive.getHandle() == nullptr || (sqlite3_errcode (archive.getHandle()) & 0xff) != SQLITE_CONSTRAINT))
                break;
        }
    }

    auto cutOff = formatTimestamp (now - juce::RelativeTime::days (14));
    archive.execute ("DELETE from `log` where `timestamp` <= '" + cutOff + "'");
    archive.execute ("VACUUM");
    return stored;
}
