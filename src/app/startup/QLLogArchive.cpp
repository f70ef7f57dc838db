#include "app/startup/QLLogArchive.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"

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

bool QLLogArchive::archive (const juce::File& logFile, const juce::File& archiveFile, juce::Time now)
{
    if (! logFile.existsAsFile() || logFile.getSize() >= maximumLogSize)
        return false;

    QLSQLite archive;

    if (archive.open (archiveFile.getFullPathName(), false).isNotEmpty())
        return false;

    archive.execute ("CREATE TABLE IF NOT EXISTS `log` (`timestamp` DATE PRIMARY KEY, `data` TEXT )");

    bool stored = false;
    auto bytes = boost::shared_ptr<juce::MemoryBlock> (new juce::MemoryBlock());

    if (logFile.loadFileAsData (*bytes))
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
