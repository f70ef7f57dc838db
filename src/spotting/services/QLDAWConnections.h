#pragma once

#include "QLJuce.h"

#include "foundation/util/QLSharedInstance.h"

/** The process-wide connection to one DAW's extension: the local socket its companion listens
    on. Shared by the spotters of that DAW; the first handle creates it, the last deletes it.
    The spotting connectors send their messages through it once they are built; until then it
    only remembers that a connection was asked for and reports nobody listening. */
class QLDAWConnection
{
public:
    virtual ~QLDAWConnection() = default;

    /** Asks for the link to the DAW's extension; true when one answers. */
    bool connect()                        { ++connectRequests; return false; }
    bool isConnected() const noexcept     { return false; }
    int getConnectRequests() const noexcept  { return connectRequests; }

private:
    int connectRequests = 0;
};

/** The link to the REAPER extension. */
class QLReaperConnection : public QLDAWConnection {};
/** The link to the Nuendo/Cubase SKI plug-in. */
class QLSKIConnection : public QLDAWConnection {};

/** The REAPER spotter: holds the shared REAPER link and asks it to connect when made. */
class QLReaperSpot
{
public:
    QLReaperSpot() : connection (QLSharedInstance<QLReaperConnection>::acquire())  { connection->connect(); }
    const std::shared_ptr<QLReaperConnection>& getConnection() const noexcept  { return connection; }

private:
    std::shared_ptr<QLReaperConnection> connection;
};

/** The Nuendo/Cubase spotter: holds the shared SKI link. */
class QLNuendoSKISpotter
{
public:
    QLNuendoSKISpotter() : connection (QLSharedInstance<QLSKIConnection>::acquire())  {}
    const std::shared_ptr<QLSKIConnection>& getConnection() const noexcept  { return connection; }

private:
    std::shared_ptr<QLSKIConnection> connection;
};
