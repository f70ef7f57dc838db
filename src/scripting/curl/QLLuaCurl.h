#pragma once

#include "QLJuce.h"

#include "network/http/QLCurl.h"
#include "scripting/curl/QLLuaCurlScriptLink.h"

#include <boost/function.hpp>
#include <boost/signals2/signal.hpp>

#include <atomic>
#include <map>
#include <memory>

struct lua_State;

/**
    The program's one HTTP request object: a libcurl easy handle with its own request thread
    ("luacurl"), request and response buffers, headers, a cookie jar and callbacks. Scripts make
    it through `curlnetwork.createHTTPClient` (LuaCurlNetwork), which binds it to their state;
    the application controller, streamed audition and the network library use it natively.

    Use: open a URL (which resets every request option), set what the request needs, then start
    it, on the calling thread or, when asynchronous (the default), on the request thread. When
    it ends the native callbacks run on the thread of the transfer: a libcurl failure goes to the
    error callback and signal with libcurl's code, an HTTP status above 399 with code 22, anything
    else to the success callback. A completion callback given to start runs afterwards on the
    message thread with the HTTP status. A script-bound object calls its table's onload, onerror,
    onheaders and onprogress handlers on the message thread.

    Ownership: counted references (scripts' proxies, Ptr holders); a native owner that never
    shares it may hold it in a std::unique_ptr. Destruction, cancel and open stop a running
    transfer and wait for the request thread; that thread never waits on the message thread once
    it has been asked to stop, so none of them can hang on a pending header notification.
*/
class QLLuaCurl : public juce::ReferenceCountedObject,
                  public juce::Thread,
                  public juce::ChangeBroadcaster
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QLLuaCurl>;
    using Completion = boost::function<void (int responseCode)>;
    using SuccessFunction = boost::function<void()>;
    using ErrorFunction = boost::function<void (int code)>;
    using HeadersFunction = boost::function<void (QLLuaCurl& request)>;
    using ProgressFunction = boost::function<void (double downloaded, double downloadTotal,
                                                   double uploadTotal, double uploaded)>;

    /** Orders header and cookie names ignoring case. */
    struct NameLess
    {
        bool operator() (const juce::String& a, const juce::String& b) const  { return a.compareIgnoreCase (b) < 0; }
    };
    using NameMap = std::map<juce::String, juce::String, NameLess>;

    /** A script state binds the object to that state (LuaCurlNetwork does); null for native use. */
    explicit QLLuaCurl (lua_State* scriptState = nullptr);
    ~QLLuaCurl() override;

    /** Prepares a new request for the URL with the fixed options: 20 s in all, 4 s to connect,
        up to 10 redirects followed, certificates checked, any content encoding accepted (unless
        switched off). Cancels a running transfer first. */
    void open (const juce::String& url);
    /** A custom request method; "HEAD" also asks for no body. */
    void setMethod (const juce::String& method);
    /** A plain POST (of the request body, or of nothing). */
    void setPlainPost();
    /** Asks for bytes first ... last; last 0 or less leaves the end open. */
    void setRange (juce::int64 first, juce::int64 last);
    void setTimeout (int seconds);
    void setConnectTimeout (int seconds);
    int getTimeout() const noexcept         { return timeout; }
    int getConnectTimeout() const noexcept  { return connectTimeout; }

    /** Request headers, sent in order of name ignoring case; a later value of a name replaces
        the earlier one. */
    void setRequestHeader (const juce::String& name, const juce::String& value);
    void setRequestHeaders (const NameMap& headers);
    NameMap getRequestHeaders() const;

    /** Appends to the request body, which makes the transfer a POST of exactly those bytes. */
    void setPostData (const juce::String& text);
    void appendPostData (const void* bytes, size_t length);
    /** Uploads a copy of the bytes as the body of a PUT. */
    void setUploadData (const void* bytes, size_t length);
    /** Adds a multipart form part named fieldName holding the file. */
    void addFormFile (const juce::String& fieldName, const juce::File& file);

    /** The stream that receives the body in place of the response block (not owned; null: the
        response block). A refused write aborts the transfer. Cleared by open. */
    void setOutputStream (juce::OutputStream* stream);
    void setAsynchronous (bool shouldRunOnRequestThread)  { asynchronous = shouldRunOnRequestThread; }
    bool isAsynchronous() const noexcept                   { return asynchronous; }
    /** Whether the request asks for any content encoding libcurl can decode (on by default);
        read by open. Callers that count bytes of the stored file switch it off. */
    void setAcceptAnyEncoding (bool shouldAccept)  { acceptAnyEncoding = shouldAccept; }
    /** Whether a script-bound request calls its onprogress handler (off by default). */
    void setScriptProgress (bool shouldNotify)     { scriptProgress = shouldNotify; }
    /** Sent as libcurl's user and password when either is not empty. */
    void setCredentials (const juce::String& userName, const juce::String& password);
    /** Receives the download fraction as the transfer goes (null: none). */
    void setDownloadFractionTarget (double* target)  { fractionTarget = target; }
    /** Kept for callers: every transfer reports progress, and certificates are always checked. */
    void disableProgress() {}
    void disableHostVerification() {}

    /** Parses cookie text ("a=1; b="x;y"") into the jar. The jar is sent with later transfers of
        this object, but only to the host that set each cookie. */
    void setCookie (const juce::String& text);
    NameMap getCookies() const;

    void setSuccessFunction (SuccessFunction f)    { successFunction = std::move (f); }
    void setErrorFunction (ErrorFunction f)        { errorFunction = std::move (f); }
    /** Called on the transfer's thread once each response's header block is complete. */
    void setHeadersFunction (HeadersFunction f)    { headersFunction = std::move (f); }
    void setProgressFunction (ProgressFunction f)  { progressFunction = std::move (f); }
    /** Joined by any number of listeners; told of failures like the error callback. */
    boost::signals2::signal<void (int)> errorSignal;

    /** Starts the transfer. False when nothing was opened, or when called from a callback of
        this request's own transfer (open is ignored there too). */
    bool start (Completion completion = {});
    /** Stops a running transfer, waits until it has stopped and drops the response. */
    void cancel();
    /** Returns when the request thread has finished; a script-bound request waiting on the
        message thread keeps the message loop running meanwhile. */
    void waitForResponse();
    /** True while a transfer runs (on the request thread or on a caller's). */
    bool isRunning() const noexcept  { return isThreadRunning() || transfersInProgress.load() > 0; }
    void callCompletionCallback();

    int getResultCode() const noexcept    { return resultCode; }
    int getResponseCode() const noexcept  { return responseCode; }
    juce::String getEffectiveURL() const;
    /** The response bytes and their number (null and 0 when there is no response). Hold the data
        lock while using the pointer of a running transfer. */
    const void* getResponseData() const;
    size_t getResponseSize() const;
    juce::MemoryBlock copyResponseData() const;
    /** The response as UTF-8 text; empty when there is none or it holds 50 MiB or more. */
    juce::String getResponseText() const;
    /** libcurl's text for the last result code; empty for 0. */
    juce::String getErrorText() const;
    /** The expected size of the whole resource: the number after "/" of a Content-Range header
        (after "-" without one) when libcurl announces a length that is not 0, else that length;
        -1 when unknown. */
    double getContentLength() const;
    /** libcurl's announced download length (-1 when unknown). */
    double getAnnouncedLength() const noexcept  { return announcedLength; }
    NameMap getResponseHeaders() const;
    juce::String getResponseHeader (const juce::String& name) const;
    juce::String getContentType() const;
    double getTotalTime() const noexcept     { return totalTime; }
    double getDownloadSize() const noexcept  { return downloadSize; }
    double getUploadSize() const noexcept    { return uploadSize; }
    double getHeaderSize() const noexcept    { return headerSize; }
    double getDownloadFraction() const noexcept  { return downloadFraction; }
    double getUploadFraction() const noexcept    { return uploadFraction; }

    /** Held while the body is written into the output stream. */
    juce::CriticalSection& getDataLock() noexcept  { return dataLock; }

    /** The script tie (null for native use). */
    QLLuaCurlScriptLink* getScriptLink() const noexcept  { return scriptLink.get(); }

    /** The User-Agent of every request: name "/Linux-" version of the application object, or
        "quillon/Linux" without one. Built once. */
    static juce::String getUserAgent();
    static juce::String makeUserAgent();

    /** A URL as failures log it: no user name, password, query or fragment. */
    static juce::String urlForLog (const juce::String& url);
    /** The cookie pairs of a Set-Cookie or setCookie text, attributes included. */
    static NameMap parseCookieText (const juce::String& text);

    /** At most this many bytes of a failed transfer's response reach the log. */
    static constexpr size_t logResponseLimit = 512;
    /** Responses of this many bytes or more are not given as text. */
    static constexpr size_t textLimit = 50u * 1024u * 1024u;

private:
    void run() override;
    void perform();
    bool stopRequested() const;
    bool isInsideOwnTransfer() const;
    void logFailure (int code);
    void dispatchScript (const char* handler, bool releaseTable);
    void finishHeaderBlock();
    void takeTransferInfo();

    static size_t writeBody (char* data, size_t size, size_t count, void* self);
    static size_t receiveHeader (char* data, size_t size, size_t count, void* self);
    static size_t readUpload (char* buffer, size_t size, size_t count, void* self);
    static int reportProgress (void* self, long long downloadTotal, long long downloaded,
                               long long uploadTotal, long long uploaded);

    struct JarCookie
    {
        juce::String value, host;   // host empty: set by the caller, for the host opened
    };

    // Declared first so that libcurl stays initialised until the handle is gone.
    QLCurl::Ptr curlSetup;
    void* handle = nullptr;

    SuccessFunction successFunction;
    HeadersFunction headersFunction;
    ErrorFunction errorFunction;
    ProgressFunction progressFunction;

    void* form = nullptr;   // curl_mime*
    std::unique_ptr<juce::MemoryInputStream> uploadStream;
    juce::MemoryBlock uploadBlock;
    juce::OutputStream* outputStream = nullptr;
    std::unique_ptr<juce::MemoryOutputStream> responseStream;

    juce::MemoryBlock responseBlock, requestBody;

    QLLuaCurlScriptLink::Ptr scriptLink;

    std::atomic<int> resultCode { 0 };
    char errorBuffer[256] = {};

    NameMap requestHeaders, responseHeaders, incomingHeaders;
    bool statusLineSeen = false;
    std::map<juce::String, JarCookie, NameLess> cookieJar;
    juce::String url, userName, password;

    std::atomic<double> downloadFraction { 0.0 }, uploadFraction { 0.0 };
    double* fractionTarget = nullptr;

    std::atomic<bool> asynchronous { true }, scriptProgress { false }, cancelRequested { false };
    bool acceptAnyEncoding = true;
    std::shared_ptr<std::atomic<bool>> progressPending { std::make_shared<std::atomic<bool>> (false) };

    juce::CriticalSection dataLock;
    mutable juce::CriticalSection stateLock;

    Completion completion;

    std::atomic<int> responseCode { 0 }, transfersInProgress { 0 };
    std::atomic<juce::Thread::ThreadID> transferThread { nullptr };
    std::atomic<double> announcedLength { -1.0 }, totalTime { 0.0 }, downloadSize { 0.0 },
                        uploadSize { 0.0 }, headerSize { 0.0 };
    juce::String effectiveURL;
    int timeout = 20, connectTimeout = 4;

    JUCE_DECLARE_NON_COPYABLE (QLLuaCurl)
};
