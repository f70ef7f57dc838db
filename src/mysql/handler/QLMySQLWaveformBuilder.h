#pragma once

#include "QLJuce.h"

#include <functional>
#include <memory>

class MySQLHandler;

/**
    Builds the overviews of library files on its own threads and stores them on the MySQL server
    of a server library, for "Build Server Overviews for Selected". The application controller
    makes one per run through create, hands it (record id, file) pairs and polls the number of
    jobs still pending; deleting it drops the jobs not started and waits for the running ones.

    The MySQL controller installs its pool (QLMySQLWaveformPool) with setMaker at start-up;
    without a maker create gives none and the command builds nothing.
*/
class QLMySQLWaveformBuilder
{
public:
    virtual ~QLMySQLWaveformBuilder() = default;

    /** Queues the file's overview for the record. */
    virtual void addFile (int recID, const juce::File& file) = 0;
    /** The jobs queued or running. */
    virtual int getNumPendingJobs() const = 0;

    using Maker = std::function<std::unique_ptr<QLMySQLWaveformBuilder> (MySQLHandler& handler, int threadCount)>;
    /** The builder for the server library with that many threads; none without a maker. */
    static std::unique_ptr<QLMySQLWaveformBuilder> create (MySQLHandler& handler, int threadCount);
    static void setMaker (Maker maker);
};
