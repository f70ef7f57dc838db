#pragma once

#include "QLJuce.h"

#include "foundation/util/QLSharedInstance.h"
#include "spotting/services/QLDAWSpot.h"

#include <functional>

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

/** The REAPER spotter ("Quillon Reaper Extension"): holds the shared REAPER link and asks it to
    connect when made. Until the extension's messages are built it gets no answers: no session
    path and no selected item. */
class QLReaperSpot : public QLDAWSpot
{
public:
    QLReaperSpot() : connection (QLSharedInstance<QLReaperConnection>::acquire())  { connection->connect(); }
    const std::shared_ptr<QLReaperConnection>& getConnection() const noexcept  { return connection; }

    bool canSpot() override  { return true; }
    /** The project folder the extension reports; empty when it does not answer. */
    juce::String getSessionPath() override  { return {}; }
    /** The extension's reply to the selected-item request: an object with "src", "start" and
        "len", or void when nothing is selected or nobody answers. */
    virtual juce::var getSelectedItem()  { return {}; }

private:
    std::shared_ptr<QLReaperConnection> connection;
};

/** The Nuendo/Cubase spotter ("Quillon Steinberg SKI"): holds the shared SKI link. */
class QLNuendoSKISpotter : public QLDAWSpot
{
public:
    QLNuendoSKISpotter() : connection (QLSharedInstance<QLSKIConnection>::acquire())  {}
    const std::shared_ptr<QLSKIConnection>& getConnection() const noexcept  { return connection; }

    bool canSpot() override  { return true; }
    /** Asks the plug-in for its project folder and calls back with it before returning; calls
        nothing while the pipe is not connected. */
    virtual void requestSessionPath (std::function<void (const juce::String& path)> callback)
    {
        if (connection->isConnected())
            callback ({});
    }

private:
    std::shared_ptr<QLSKIConnection> connection;
};
