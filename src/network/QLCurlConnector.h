#pragma once

#include "QLJuce.h"
#include "network/catalogue/QLDaemonConnector.h"
#include "network/signing/QLSignature.h"
#include "scripting/curl/QLLuaCurl.h"

/**
    The connector's transfers over the program's HTTP request object: one shared QLLuaCurl for
    the script requests, guarded by a lock so that two callers never reset each other's request
    (an asynchronous request in flight is stopped by the next one, so only the latest completes),
    and a transfer of its own for each native synchronous fetch. Every request is a signed GET of
    the service address followed by the resource.
*/
class QLCurlConnector : public QLDaemonConnector
{
public:
    QLCurlConnector();
    ~QLCurlConnector() override;

    Reply getResource (const juce::String& resource, const juce::StringPairArray& headers) override;
    void getResourceAsync (const juce::String& resource, const juce::StringPairArray& headers,
                           AsyncCompletion completion) override;
    Reply getResourceData (const juce::String& resource, const juce::StringPairArray& headers,
                              bool ownTransfer = false) override;
    Reply downloadResource (const juce::String& resource, const juce::StringPairArray& headers,
                               const juce::String& destination) override;
    void cancel() override;

    /** The S3 helpers' and URL generator's transport: one synchronous exchange on a transfer of
        its own, with the request's limits. */
    static QLSignature::HttpReply send (const QLSignature::HttpRequest& request);

private:
    /** Opens and signs the transfer for the resource; false (nothing to send) without the key
        pair. */
    bool prepare (QLLuaCurl& transfer, const juce::String& resource, const juce::StringPairArray& headers,
                  bool asynchronous);

    QLLuaCurl::Ptr shared;
    juce::CriticalSection sharedLock;
};

/** Installs what the lower libraries (network_http, network_signing, network_catalogue and the
    script host's streamed audition) reach of the network library: the URL generator, the
    connector, the S3 transport and the catalogue's views. Called once at start-up. */
namespace QLNetworkServices
{
void install();
}
