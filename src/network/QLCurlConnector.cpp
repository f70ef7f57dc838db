/*
 * Fetches the service's resources over curl: as text, as bytes in memory, into a file, or
 * asynchronously through a completion. Each of these goes through prepare, which signs the headers
 * and opens the URL, and then starts the transfer and reads its status. They use one shared
 * transfer under sharedLock, so blocking calls run one at a time; getResourceData can use a
 * transfer of its own instead. The static send carries requests that arrive complete with URL and
 * headers, and install connects it all to the rest of the program at startup.
 */
#include "network/QLCurlConnector.h"

#include "network/QLHTTPURLGenerator.h"
#include "platform/files/FileReplacement.h"
#include "network/QLTunequillViews.h"
#include "scripting/curl/QLLuaCurlHttpTransfer.h"

QLCurlConnector::QLCurlConnector() : shared (new QLLuaCurl())
{
    // Code 22 is curl's report of an HTTP error status, the one case here where the server's
    // answer may explain the failure; other codes are passed on with empty text.
    shared->setErrorFunction ([this] (int code)
                              { reportHttpError (code, code == 22 && shared != nullptr ? shared->getResponseText() : juce::String()); });
}

QLCurlConnector::~QLCurlConnector()
{
    // Waits until a blocking request has released the lock; a transfer still running after that is
    // an asynchronous one, which cancel stops.
    const juce::ScopedLock sl (sharedLock);
    shared->cancel();
}

bool QLCurlConnector::prepare (QLLuaCurl& transfer, const juce::String& resource, const juce::StringPairArray& headers,
                               bool asynchronous)
{
    // Signing comes before the transfer is touched: when it yields no headers, a request already
    // running on this transfer goes on undisturbed.
    const auto signedHeaders = makeSignedHeaders (resource, headers);
    if (signedHeaders.size() == 0)
        return false;

    // getResourceAsync releases the lock while its transfer may still run, so a later request on
    // the shared transfer ends the earlier one here.
    if (transfer.isRunning())
        transfer.cancel();
    transfer.setAsynchronous (asynchronous);
    transfer.open (getServiceURL() + resource);

    QLLuaCurl::NameMap map;
    for (int i = 0; i < signedHeaders.size(); ++i)
        map[signedHeaders.getAllKeys()[i]] = signedHeaders.getAllValues()[i];
    transfer.setRequestHeaders (map);
    return true;
}

QLDaemonConnector::Reply QLCurlConnector::getResource (const juce::String& resource, const juce::StringPairArray& headers)
{
    // Written without the query, whose values may be the user's.
    juce::Logger::writeToLog (resource.upToFirstOccurrenceOf ("?", false, false));

    const juce::ScopedLock sl (sharedLock);
    Reply response;
    if (! prepare (*shared, resource, headers, false))
        return response;
    shared->start();
    response.status = shared->getResponseCode();
    // Status 0 means no HTTP answer came, so the text is curl's error; a 404 gives the body of the
    // server's answer.
    response.text = response.status == 0 ? shared->getErrorText() : shared->getResponseText();
    return response;
}

void QLCurlConnector::getResourceAsync (const juce::String& resource, const juce::StringPairArray& headers,
                                        AsyncCompletion completion)
{
    juce::Logger::writeToLog (resource.upToFirstOccurrenceOf ("?", false, false));

    const juce::ScopedLock sl (sharedLock);
    // The completion is not called when signing fails, so a caller cannot count on it to learn
    // that the request ended.
    if (! prepare (*shared, resource, headers, true))
        return;
    // A plain pointer is enough, as the function is stored in the very transfer it points to.
    auto* transfer = shared.get();
    shared->setSuccessFunction ([transfer, completion]
    {
        // Runs on the transfer's thread, only when no error was reported (status below 400).
        if (completion)
            completion (transfer->getResponseCode(), transfer->copyResponseData());
    });
    shared->start();
}

QLDaemonConnector::Reply QLCurlConnector::getResourceData (const juce::String& resource, const juce::StringPairArray& headers,
                                                              bool ownTransfer)
{
    auto fetch = [&] (QLLuaCurl& transfer)
    {
        Reply response;
        if (! prepare (transfer, resource, headers, false))
            return response;
        // Drops the completion an earlier getResourceAsync may have left, which would otherwise
        // receive this answer too.
        transfer.setSuccessFunction ({});
        transfer.start();
        response.status = transfer.getResponseCode();
        // Data is set for 200 alone: an empty 200 gives an empty block, while a 404 or 204 leaves
        // data as Reply made it.
        if (response.status == 200)
            response.data = std::make_shared<juce::MemoryBlock> (transfer.copyResponseData());
        return response;
    };

    if (ownTransfer)
    {
        // Takes no lock, so it can run beside a shared request, and cancel() does not reach it.
        QLLuaCurl own;
        return fetch (own);
    }
    const juce::ScopedLock sl (sharedLock);
    shared->setSuccessFunction ({});
    return fetch (*shared);
}

QLDaemonConnector::Reply QLCurlConnector::downloadResource (const juce::String& resource, const juce::StringPairArray& headers,
                                                               const juce::String& destination)
{
    Reply response;
    const juce::File target (destination);
    const juce::ScopedLock sl (sharedLock);
    // Returning here leaves a file already at the destination as it was.
    if (! prepare (*shared, resource, headers, false))
        return response;
    shared->setSuccessFunction ({});

    // The download replaces the file only when every byte of it reached the disk; a failed one
    // leaves no file, as an answer other than 200 does.
    const auto written = writeFileWhole (target, [this] (juce::OutputStream& stream)
    {
        shared->setOutputStream (&stream);
        shared->start();
        // The stream is only lent for this callback, so the transfer must not keep a pointer to
        // it.
        shared->setOutputStream (nullptr);
        return shared->getResponseCode() == 200;
    });
    response.status = shared->getResponseCode();
    if (written.failed())
    {
        // The server answered 200 but the file could not be written, for example on a full disk:
        // status 0 keeps the caller from taking it for a finished download.
        if (response.status == 200)
        {
            juce::Logger::writeToLog (written.getErrorMessage());
            response.status = 0;
        }
        // After a 404, this also removes a file that stood here before the call.
        target.deleteFile();
    }
    return response;
}

void QLCurlConnector::cancel()
{
    // Takes no lock on purpose: a blocking request holds it until it ends, so waiting for it would
    // make cancelling pointless.
    shared->cancel();
}

QLSignature::HttpReply QLCurlConnector::send (const QLSignature::HttpRequest& request)
{
    // A transfer for each call shares no state with the connector, so this needs neither an
    // instance nor the lock.
    QLLuaCurl transfer;
    transfer.setAsynchronous (false);
    transfer.open (request.url);
    if (request.method == "HEAD")
        transfer.setMethod ("HEAD");
    for (int i = 0; i < request.headers.size(); ++i)
        transfer.setRequestHeader (request.headers.getAllKeys()[i], request.headers.getAllValues()[i]);
    transfer.setTimeout (request.timeoutSeconds);
    transfer.setConnectTimeout (request.connectTimeoutSeconds);
    transfer.start();

    QLSignature::HttpReply reply;
    reply.status = transfer.getResponseCode();
    reply.body = transfer.copyResponseData();
    reply.text = reply.status == 0 ? transfer.getErrorText() : transfer.getResponseText();
    return reply;
}

void QLNetworkServices::install()
{
    // Both objects are static because install hands out their addresses, which must stay valid
    // after it returns.
    static QLHTTPURLGenerator generator;
    static QLCurlConnector* connector = new QLCurlConnector();   // lives to the end of the run
    QLSignature::setDefaultTransport (&QLCurlConnector::send);
    QLHTTPURLGenerator::transport() = &QLCurlConnector::send;
    QLURLGenerator::install (&generator);
    QLDaemonConnector::install (connector);
    QLTunequillViews::install();
    // Streamed auditions carry the program's signed-request headers.
    QLLuaCurlHttpTransfer::setRequestSigner (&QLSignature::auditionRequestHeaders);
}
