/*
 * Carries out HTTP transfers, one at a time, on a reusable libcurl handle, either on the object's
 * own thread or on the caller's. open resets the handle and most request state, so other settings
 * follow it; start then leads to perform, which applies the collected headers, cookies and body
 * and blocks in libcurl while the static callbacks deliver headers, body and progress. Afterwards
 * perform reports the outcome to the script link, the native functions and the completion.
 * stateLock guards headers, cookies, credentials and URLs; dataLock guards the response stream and
 * the output stream. Cookies and credentials survive open.
 */
#include "scripting/curl/QLLuaCurl.h"

#include "platform/text/QLUTF8Text.h"

#include <curl/curl.h>

#include <algorithm>
#include <limits>

namespace
{
CURL* qlCurlHandle (void* handle)  { return static_cast<CURL*> (handle); }

// libcurl keeps the names given to CURLOPT_COOKIEFILE in a list that neither curl_easy_reset
// nor curl_easy_cleanup frees; a null name frees it. The cookies themselves live in the shared
// jar of QLCurl and stay.
void qlCurlForgetCookieFiles (CURL* h)
{
    curl_easy_setopt (h, CURLOPT_COOKIEFILE, static_cast<const char*> (nullptr));
}

// The host part of a URL, lower-case; empty when it does not parse.
juce::String qlCurlHostOf (const juce::String& url)
{
    juce::String host;
    if (auto* parsed = curl_url())
    {
        char* part = nullptr;
        if (curl_url_set (parsed, CURLUPART_URL, url.toRawUTF8(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK
            && curl_url_get (parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK && part != nullptr)
        {
            host = QLUTF8Text::toString (part).toLowerCase();
            curl_free (part);
        }
        curl_url_cleanup (parsed);
    }
    return host;
}

// The longest prefix of the bytes, at most limit long, that does not cut a UTF-8 sequence.
size_t qlCurlUTF8Prefix (const char* bytes, size_t size, size_t limit)
{
    if (size <= limit)
        return size;
    // The byte at the limit is readable because size is larger. Take 61 62 63 c3 a9 with limit 4:
    // byte 4 is a continuation byte, so end steps back to 3, where c3 starts a character, and
    // "abc" is kept whole.
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char> (bytes[end]) & 0xc0) == 0x80)
        --end;
    return end;
}

juce::String qlCurlBytesAsText (const char* bytes, size_t size)
{
    // The size is tested before the cast, since the UTF-8 helpers take an int.
    if (size <= (size_t) std::numeric_limits<int>::max() && QLUTF8Text::isValid (bytes, (int) size))
        return QLUTF8Text::toString (bytes, (int) size);

    // Not UTF-8: each byte stands for itself (Latin-1), so the text still says what came.
    juce::String text;
    // A Latin-1 character needs at most two bytes in UTF-8, so this is room enough. Zero bytes are
    // left out below, as they would end the string.
    text.preallocateBytes (size * 2);
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != 0)
            text += (juce::juce_wchar) static_cast<unsigned char> (bytes[i]);
    return text;
}

// The most a response block is grown to in one step from the length a server announces.
constexpr double qlCurlPreallocationLimit = 256.0 * 1024.0 * 1024.0;
}

//==============================================================================
QLLuaCurl::QLLuaCurl (lua_State* scriptState)
    : juce::Thread ("luacurl"),
      curlSetup (QLCurl::getInstance()),
      handle (curl_easy_init())
{
    // Without a state there is no link, and the script steps of a transfer are skipped.
    if (scriptState != nullptr)
        scriptLink = new QLLuaCurlScriptLink (scriptState);
}

QLLuaCurl::~QLLuaCurl()
{
    // A proxy's collection detaches the script link before the last reference goes, so nothing
    // here touches a Lua state.
    jassert (juce::Thread::getCurrentThread() != this);
    // The flag makes the callbacks abort a running transfer. The wait has no time limit because
    // the thread uses everything released below; it also means that this must not run on the
    // request's own thread.
    cancelRequested = true;
    signalThreadShouldExit();
    waitForThreadToExit (-1);

    {
        const juce::ScopedLock dl (dataLock);
        responseStream.reset();
    }
    // The form was created on the handle and goes before it. The handle in turn goes before
    // curlSetup, whose share object it may still be using.
    if (form != nullptr)
        curl_mime_free (static_cast<curl_mime*> (form));
    if (handle != nullptr)
    {
        qlCurlForgetCookieFiles (qlCurlHandle (handle));
        curl_easy_cleanup (qlCurlHandle (handle));
    }
    handle = nullptr;
    curlSetup = nullptr;
}

//==============================================================================
juce::String QLLuaCurl::makeUserAgent()
{
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        return application->getApplicationName() + "/Linux-" + application->getApplicationVersion();
    return "quillon/Linux";
}

juce::String QLLuaCurl::getUserAgent()
{
    static juce::CriticalSection agentLock;
    static juce::String agent;
    // Requests may be opened on several threads, so the lock covers the first creation of the
    // shared text as well as later reads.
    const juce::ScopedLock sl (agentLock);
    if (agent.isEmpty())
        agent = makeUserAgent();
    return agent;
}

juce::String QLLuaCurl::urlForLog (const juce::String& url)
{
    juce::String result;
    if (auto* parsed = curl_url())
    {
        if (curl_url_set (parsed, CURLUPART_URL, url.toRawUTF8(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK)
        {
            for (auto part : { CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS, CURLUPART_QUERY, CURLUPART_FRAGMENT })
                curl_url_set (parsed, part, nullptr, 0);
            char* text = nullptr;
            if (curl_url_get (parsed, CURLUPART_URL, &text, 0) == CURLUE_OK && text != nullptr)
            {
                result = QLUTF8Text::toString (text);
                curl_free (text);
            }
        }
        curl_url_cleanup (parsed);
    }

    if (result.isEmpty())
    {
        // Not a URL libcurl reads: cut what could hold a secret by hand.
        result = url.upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);
        const int scheme = result.indexOf ("://");
        const int start = scheme < 0 ? 0 : scheme + 3;
        const int slash = result.indexOfChar (start, '/');
        const int at = result.substring (0, slash < 0 ? result.length() : slash).lastIndexOfChar ('@');
        if (at >= start)
            result = result.substring (0, start) + result.substring (at + 1);
    }
    return result;
}

QLLuaCurl::NameMap QLLuaCurl::parseCookieText (const juce::String& text)
{
    // Reads name=value pairs separated by semicolons. The text a=1; b="x;y"; c gives a as "1", b
    // as "x;y" and c with an empty value. A later pair of the same name replaces the earlier
    // value, and a pair without a name is dropped.
    NameMap cookies;
    const auto chars = text.toUTF32();
    const auto* p = chars.getAddress();

    while (*p != 0)
    {
        while (*p == ' ')
            ++p;

        juce::String name;
        while (*p != 0 && *p != '=' && *p != ';')
            name += (juce::juce_wchar) *p++;

        juce::String value;
        if (*p == '=')
        {
            ++p;
            bool quoted = false;
            // Inside quotes a semicolon is part of the value. An unclosed quote therefore takes in
            // the rest of the text.
            while (*p != 0 && (quoted || *p != ';'))
            {
                if (*p == '"')
                {
                    quoted = ! quoted;
                    ++p;
                }
                else if (*p == '\\' && p[1] != 0)
                {
                    // A backslash makes the next character literal, so an escaped quote neither
                    // opens nor closes a quoted part. A backslash at the very end is kept as it
                    // is.
                    value += (juce::juce_wchar) p[1];
                    p += 2;
                }
                else
                {
                    value += (juce::juce_wchar) *p++;
                }
            }
        }
        if (*p == ';')
            ++p;

        name = name.trim();
        if (name.isNotEmpty())
            cookies[name] = value.trim();
    }
    return cookies;
}

//==============================================================================
bool QLLuaCurl::isInsideOwnTransfer() const
{
    // True on the thread that is currently inside perform, which means in a callback or handler of
    // this very transfer.
    return transfersInProgress.load() > 0 && transferThread.load() == juce::Thread::getCurrentThreadId();
}

void QLLuaCurl::open (const juce::String& address)
{
    // A callback of this request's own transfer (a script handler of a synchronous send, say)
    // cannot reset the handle that libcurl is working with: the call is refused.
    if (isInsideOwnTransfer())
    {
        jassertfalse;
        return;
    }

    if (isThreadRunning())
    {
        jassertfalse;   // a transfer still ran: it is cancelled
        cancel();
    }

    // No transfer runs any more, so the upload can go. The stream reads straight from the block
    // and is released before it.
    uploadStream.reset();
    uploadBlock.reset();
    if (form != nullptr)
        curl_mime_free (static_cast<curl_mime*> (form));
    form = nullptr;
    {
        // The output stream is forgotten here, so a caller must set it after open. The previous
        // response stays readable until the next transfer starts.
        const juce::ScopedLock dl (dataLock);
        outputStream = nullptr;
    }
    requestBody.reset();
    // Nothing else clears this flag: after cancel, a request must be opened again before it can
    // transfer anything.
    cancelRequested = false;
    std::fill (std::begin (errorBuffer), std::end (errorBuffer), 0);
    {
        const juce::ScopedLock sl (stateLock);
        url = address;
        responseHeaders.clear();
        incomingHeaders.clear();
        requestHeaders.clear();
        // An ordinary entry of the header map, so setRequestHeader can replace it.
        requestHeaders["User-Agent"] = getUserAgent();
    }
    // In seconds: 20 for the whole transfer and 4 for connecting. Values set before open are lost.
    timeout = 20;
    connectTimeout = 4;

    auto* h = qlCurlHandle (handle);
    if (h == nullptr)
        return;
    // Must come before the reset, which would leave the list of names allocated.
    qlCurlForgetCookieFiles (h);
    curl_easy_reset (h);
    curl_easy_setopt (h, CURLOPT_ERRORBUFFER, errorBuffer);
    // libcurl copies string options, so the text need not outlive the call. The error buffer above
    // is different: libcurl writes into it later, so it is a member.
    curl_easy_setopt (h, CURLOPT_URL, address.toRawUTF8());
    curl_easy_setopt (h, CURLOPT_TIMEOUT, (long) timeout);
    curl_easy_setopt (h, CURLOPT_NOBODY, 0L);
    curl_easy_setopt (h, CURLOPT_CONNECTTIMEOUT, (long) connectTimeout);
    curl_easy_setopt (h, CURLOPT_HEADER, 0L);
    curl_easy_setopt (h, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt (h, CURLOPT_WRITEDATA, this);
    curl_easy_setopt (h, CURLOPT_HEADERFUNCTION, receiveHeader);
    curl_easy_setopt (h, CURLOPT_HEADERDATA, this);
    curl_easy_setopt (h, CURLOPT_COOKIEFILE, "");
    // Both the certificate chain and the host name in the certificate are checked; a mismatch ends
    // the transfer with an error.
    curl_easy_setopt (h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt (h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Transfers run on several threads, where libcurl's use of signals for time-outs could disturb
    // the whole process.
    curl_easy_setopt (h, CURLOPT_NOSIGNAL, 1L);
    if (acceptAnyEncoding)
        curl_easy_setopt (h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt (h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt (h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt (h, CURLOPT_AUTOREFERER, 1L);
    if (curlSetup != nullptr && curlSetup->getShareHandle() != nullptr)
        curl_easy_setopt (h, CURLOPT_SHARE, curlSetup->getShareHandle());
    // An answer such as 404 counts as a completed transfer and keeps its body; perform looks at
    // the status itself.
    curl_easy_setopt (h, CURLOPT_FAILONERROR, 0L);
}

void QLLuaCurl::setMethod (const juce::String& method)
{
    if (auto* h = qlCurlHandle (handle))
    {
        curl_easy_setopt (h, CURLOPT_CUSTOMREQUEST, method.toRawUTF8());
        // The custom method changes just the word that is sent. Without NOBODY, libcurl would wait
        // for a body that a HEAD answer never has.
        if (method == "HEAD")
            curl_easy_setopt (h, CURLOPT_NOBODY, 1L);
    }
}

void QLLuaCurl::setPlainPost()
{
    if (auto* h = qlCurlHandle (handle))
        curl_easy_setopt (h, CURLOPT_POST, 1L);
}

void QLLuaCurl::setRange (juce::int64 first, juce::int64 last)
{
    // 100 and 199 give "100-199"; 100 and 0 give "100-", which means up to the end.
    const auto range = juce::String (first) + "-" + (last > 0 ? juce::String (last) : juce::String());
    if (auto* h = qlCurlHandle (handle))
        curl_easy_setopt (h, CURLOPT_RANGE, range.toRawUTF8());
}

void QLLuaCurl::setTimeout (int seconds)
{
    timeout = seconds;
    if (auto* h = qlCurlHandle (handle))
        curl_easy_setopt (h, CURLOPT_TIMEOUT, (long) seconds);
}

void QLLuaCurl::setConnectTimeout (int seconds)
{
    connectTimeout = seconds;
    if (auto* h = qlCurlHandle (handle))
        curl_easy_setopt (h, CURLOPT_CONNECTTIMEOUT, (long) seconds);
}

void QLLuaCurl::setRequestHeader (const juce::String& name, const juce::String& value)
{
    const juce::ScopedLock sl (stateLock);
    requestHeaders.erase (name);   // the new spelling of the name is the one sent
    requestHeaders[name] = value;
}

void QLLuaCurl::setRequestHeaders (const NameMap& headers)
{
    for (const auto& [name, value] : headers)
        setRequestHeader (name, value);
}

QLLuaCurl::NameMap QLLuaCurl::getRequestHeaders() const
{
    const juce::ScopedLock sl (stateLock);
    return requestHeaders;
}

void QLLuaCurl::setPostData (const juce::String& text)
{
    // Adds to the body instead of replacing it; open empties it. The byte count leaves out the
    // terminating zero.
    requestBody.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void QLLuaCurl::appendPostData (const void* bytes, size_t length)
{
    requestBody.append (bytes, length);
}

void QLLuaCurl::setUploadData (const void* bytes, size_t length)
{
    // The bytes are copied, so the caller may free its own. The stream reads from uploadBlock
    // without a second copy, so the block must stay unchanged until the transfer is over.
    uploadBlock = juce::MemoryBlock (bytes, length);
    uploadStream = std::make_unique<juce::MemoryInputStream> (uploadBlock, false);
    if (auto* h = qlCurlHandle (handle))
    {
        curl_easy_setopt (h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt (h, CURLOPT_READFUNCTION, readUpload);
        curl_easy_setopt (h, CURLOPT_READDATA, this);
        curl_easy_setopt (h, CURLOPT_INFILESIZE_LARGE, (curl_off_t) length);
    }
    // A header line with nothing after the colon tells libcurl to leave that header out, so the
    // upload does not wait for the server's go-ahead.
    setRequestHeader ("Expect", {});
}

void QLLuaCurl::addFormFile (const juce::String& fieldName, const juce::File& file)
{
    auto* h = qlCurlHandle (handle);
    if (h == nullptr)
        return;
    // The first file creates the form and later ones add parts to it; perform attaches it to the
    // handle.
    if (form == nullptr)
        form = curl_mime_init (h);
    if (auto* part = curl_mime_addpart (static_cast<curl_mime*> (form)))
    {
        curl_mime_name (part, fieldName.toRawUTF8());
        // Just the path is stored. The file is read during the transfer and must still exist then.
        curl_mime_filedata (part, file.getFullPathName().toRawUTF8());
    }
}

void QLLuaCurl::setOutputStream (juce::OutputStream* stream)
{
    // The stream is not owned and must outlive the transfer. While it is set, the body goes there
    // and the response getters find no data.
    const juce::ScopedLock dl (dataLock);
    outputStream = stream;
}

void QLLuaCurl::setCredentials (const juce::String& name, const juce::String& secret)
{
    // Only stored here; perform joins the two and hands them to libcurl.
    const juce::ScopedLock sl (stateLock);
    userName = name;
    password = secret;
}

void QLLuaCurl::setCookie (const juce::String& text)
{
    const juce::ScopedLock sl (stateLock);
    // The caller's cookies are for the host it opened (any host it opens, before the first open).
    const auto host = qlCurlHostOf (url);
    for (const auto& [name, value] : parseCookieText (text))
    {
        // Erasing first lets the new spelling of the name take the place of the old key, which a
        // plain assignment would keep.
        cookieJar.erase (name);
        cookieJar[name] = { value, host };
    }
}

QLLuaCurl::NameMap QLLuaCurl::getCookies() const
{
    const juce::ScopedLock sl (stateLock);
    NameMap cookies;
    // Cookies of all hosts come back together, without their hosts.
    for (const auto& [name, cookie] : cookieJar)
        cookies[name] = cookie.value;
    return cookies;
}

//==============================================================================
bool QLLuaCurl::start (Completion newCompletion)
{
    // False means that nothing was started, and then the completion is not called either.
    if (handle == nullptr || url.isEmpty() || isInsideOwnTransfer())
        return false;

    if (asynchronous)
    {
        // A transfer still running is stopped first; the cancel flag stays as open left it.
        if (isThreadRunning())
        {
            // Waiting from the request's own thread would never end; the test at the top has
            // already ruled out a start from inside the transfer.
            signalThreadShouldExit();
            waitForThreadToExit (-1);
        }
        // Set after the old thread has ended, because perform reads the completion as its last
        // step.
        completion = std::move (newCompletion);
        startThread (juce::Thread::Priority::high);
    }
    else
    {
        completion = std::move (newCompletion);
        // Returns when the transfer is over. The completion is still posted as a message, so it
        // usually runs after start has returned.
        perform();
    }
    return true;
}

void QLLuaCurl::run()
{
    perform();
}

bool QLLuaCurl::stopRequested() const
{
    // The thread's exit flag counts only on the request's own thread. A synchronous transfer
    // elsewhere obeys cancelRequested alone.
    return cancelRequested.load() || (juce::Thread::getCurrentThread() == this && threadShouldExit());
}

void QLLuaCurl::cancel()
{
    // Set before any waiting, so that the running transfer sees it at its next callback. Called
    // from inside the transfer, this does not wait for itself.
    cancelRequested = true;
    if (juce::Thread::getCurrentThread() != this)
    {
        signalThreadShouldExit();
        waitForThreadToExit (-1);
    }
    // A synchronous transfer on another caller's thread stops at its next callback.
    while (transfersInProgress.load() > 0 && transferThread.load() != juce::Thread::getCurrentThreadId())
        juce::Thread::sleep (2);
    // The stream writes into the block, so it goes first. If this runs inside the transfer,
    // writeBody then finds no stream and aborts.
    const juce::ScopedLock dl (dataLock);
    responseStream.reset();
    responseBlock.reset();
}

void QLLuaCurl::waitForResponse()
{
    // The request's thread would otherwise wait for its own end.
    if (juce::Thread::getCurrentThread() == this)
        return;

    // The request thread waits for the message thread while a bound script sees its headers,
    // so a wait there must keep the message loop going.
    const bool pumpMessages = scriptLink != nullptr && juce::MessageManager::existsAndIsCurrentThread();
    while (isThreadRunning())
    {
        if (pumpMessages)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        else
            juce::Thread::sleep (10);
    }
}

void QLLuaCurl::callCompletionCallback()
{
    // The copy lets the callback set a new completion without replacing the one that is running.
    auto copy = completion;
    if (! copy.empty())
        copy (responseCode.load());
}

//==============================================================================
void QLLuaCurl::perform()
{
    auto* h = qlCurlHandle (handle);
    // The thread id is set before the count rises and cleared before it falls. isInsideOwnTransfer
    // and cancel read the count first, so a positive count is never paired with the id of an
    // earlier transfer.
    transferThread = juce::Thread::getCurrentThreadId();
    ++transfersInProgress;

    resultCode = 0;
    responseCode = 0;
    announcedLength = -1.0;
    {
        const juce::ScopedLock dl (dataLock);
        // The old stream must let go of the block before a new one is built on it. The new stream
        // starts at the beginning, so the previous response is discarded.
        responseStream.reset();
        responseStream = std::make_unique<juce::MemoryOutputStream> (responseBlock, false);
    }

    NameMap headersToSend;
    juce::String cookieLine, credentials;
    {
        // Everything needed is copied under the lock and sent after its release, so getters on
        // other threads need not wait for the whole transfer.
        const juce::ScopedLock sl (stateLock);
        statusLineSeen = false;
        incomingHeaders.clear();
        if (requestBody.getSize() > 0)
            requestHeaders["Expect"] = {};
        headersToSend = requestHeaders;

        // Jar cookies go only to the host that set them. libcurl never passes a custom Cookie
        // header on to another host when it follows a redirect, which keeps them there.
        const auto host = qlCurlHostOf (url);
        // Cookies a=1 and b=2 give "a=1;b=2;". A cookie stored without a host goes to any host.
        for (const auto& [name, cookie] : cookieJar)
            if (cookie.host.isEmpty() || cookie.host == host)
                cookieLine << name << "=" << cookie.value << ";";

        if (userName.isNotEmpty() || password.isNotEmpty())
            credentials = userName + ":" + password;
    }

    if (requestBody.getSize() > 0)
    {
        curl_easy_setopt (h, CURLOPT_POST, 1L);
        // The size is given because the body may contain zero bytes. libcurl does not copy
        // POSTFIELDS data, so requestBody must not change until the transfer is over.
        curl_easy_setopt (h, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t) requestBody.getSize());
        curl_easy_setopt (h, CURLOPT_POSTFIELDS, requestBody.getData());
    }
    if (form != nullptr)
        curl_easy_setopt (h, CURLOPT_MIMEPOST, form);

    curl_slist* headerLines = nullptr;
    for (const auto& [name, value] : headersToSend)
        headerLines = curl_slist_append (headerLines, (name + ": " + value).toRawUTF8());
    if (cookieLine.isNotEmpty())
        headerLines = curl_slist_append (headerLines, ("Cookie: " + cookieLine).toRawUTF8());
    curl_easy_setopt (h, CURLOPT_HTTPHEADER, headerLines);

    downloadFraction = 0.0;
    uploadFraction = 0.0;
    // libcurl calls the progress function only with NOPROGRESS off. It is also the place where a
    // cancel is noticed while no data arrives.
    curl_easy_setopt (h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt (h, CURLOPT_XFERINFOFUNCTION, reportProgress);
    curl_easy_setopt (h, CURLOPT_XFERINFODATA, this);

    if (credentials.isNotEmpty())
        curl_easy_setopt (h, CURLOPT_USERPWD, credentials.toRawUTF8());

    // Blocks until the transfer ends; the static callbacks run on this thread in the meantime.
    const auto result = curl_easy_perform (h);
    resultCode = (int) result;
    // Taken before anything is reported, so handlers read the final status, sizes and times.
    takeTransferInfo();
    {
        const juce::ScopedLock dl (dataLock);
        if (outputStream != nullptr)
            outputStream->flush();
        if (responseStream != nullptr)
            responseStream->flush();
    }

    // A transfer stopped on purpose is no failure to report.
    if (result != CURLE_OK && result != CURLE_PARTIAL_FILE && result != CURLE_ABORTED_BY_CALLBACK && ! stopRequested())
        logFailure ((int) result);

    // A stopped request calls neither handlers nor success or error functions, yet the completion
    // below is still posted.
    if (! stopRequested())
    {
        // The script's onload means that an answer came, whatever its status: with a 404 the
        // script gets onload, while the native error function and signal get 22. This is the last
        // handler of the transfer, so the link is asked to release the table.
        if (scriptLink != nullptr)
            dispatchScript (result == CURLE_OK ? "onload" : "onerror", true);

        const int status = responseCode.load();
        if (result != CURLE_OK)
        {
            if (errorFunction)
                errorFunction ((int) result);
            errorSignal ((int) result);
        }
        else if (status > 399)
        {
            juce::Logger::writeToLog (juce::String::formatted ("Curl Status Code:%i", status));
            if (errorFunction)
                errorFunction (22);
            errorSignal (22);
        }
        else if (successFunction)
        {
            successFunction();
        }
    }

    // The handle must forget the list before it is freed, or it would keep a dangling pointer into
    // its next use.
    curl_easy_setopt (h, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all (headerLines);

    if (! completion.empty())
    {
        // The message carries copies of the callback and the status, so it does not depend on the
        // request still existing when it runs.
        auto callback = completion;
        const int status = responseCode.load();
        juce::MessageManager::callAsync ([callback, status] { callback (status); });
    }
    transferThread = nullptr;
    --transfersInProgress;
}

void QLLuaCurl::takeTransferInfo()
{
    auto* h = qlCurlHandle (handle);
    long status = 0;
    curl_easy_getinfo (h, CURLINFO_RESPONSE_CODE, &status);
    responseCode = (int) status;

    // libcurl reports -1 when the length is unknown; getContentLength takes a negative value as
    // the cue to look at the headers.
    curl_off_t length = -1, downloaded = 0, uploaded = 0;
    if (curl_easy_getinfo (h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
        announcedLength = (double) length;
    curl_easy_getinfo (h, CURLINFO_SIZE_DOWNLOAD_T, &downloaded);
    curl_easy_getinfo (h, CURLINFO_SIZE_UPLOAD_T, &uploaded);
    downloadSize = (double) downloaded;
    uploadSize = (double) uploaded;

    double seconds = 0.0;
    curl_easy_getinfo (h, CURLINFO_TOTAL_TIME, &seconds);
    totalTime = seconds;
    long headerBytes = 0;
    curl_easy_getinfo (h, CURLINFO_HEADER_SIZE, &headerBytes);
    headerSize = (double) headerBytes;

    char* effective = nullptr;
    // The text belongs to the handle, so it is copied, and under the lock because other threads
    // read effectiveURL.
    const juce::ScopedLock sl (stateLock);
    effectiveURL = curl_easy_getinfo (h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective != nullptr
                       ? QLUTF8Text::toString (effective) : juce::String();
}

void QLLuaCurl::logFailure (int code)
{
    // What a failure writes must not hand out what the request carried: the URL's user-info,
    // query and fragment are dropped, and the values of Authorization and Cookie headers, the
    // jar and the credentials are masked wherever the response or the error text repeats them.
    // Whole values are masked wherever they appear; their parts (a cookie's value, the token
    // after "Bearer ") only when long enough not to mask ordinary words and numbers.
    juce::StringArray whole, parts;
    juce::String address;
    {
        const juce::ScopedLock sl (stateLock);
        // After redirects the address that failed is more useful than the one that was opened.
        address = effectiveURL.isNotEmpty() ? effectiveURL : url;
        for (const auto& [name, value] : requestHeaders)
        {
            if (name.equalsIgnoreCase ("Authorization") || name.equalsIgnoreCase ("Proxy-Authorization") || name.equalsIgnoreCase ("Cookie"))
            {
                whole.add (value);
                // Drops the scheme word: "Bearer abc123" adds "abc123" next to the whole value.
                parts.add (value.fromFirstOccurrenceOf (" ", false, false).trim());
            }
        }
        juce::String cookieLine;
        for (const auto& [name, cookie] : cookieJar)
        {
            cookieLine << name << "=" << cookie.value << ";";
            parts.add (cookie.value);
        }
        whole.add (cookieLine);
        if (userName.isNotEmpty() || password.isNotEmpty())
        {
            const auto pair = userName + ":" + password;
            whole.add (pair);
            // Basic authentication sends the pair in this form.
            whole.add (juce::Base64::toBase64 (pair));
            parts.add (password);
        }
    }
    juce::StringArray secrets;
    for (const auto& value : whole)
        if (value.isNotEmpty())
            secrets.add (value);
    for (const auto& value : parts)
        if (value.length() >= 4)
            secrets.add (value);
    secrets.removeDuplicates (false);
    // Longest first: with "abcd" and "abcdef" the other order would turn "abcdef" into "***ef".
    std::sort (secrets.begin(), secrets.end(), [] (const juce::String& a, const juce::String& b) { return a.length() > b.length(); });

    auto masked = [&secrets] (juce::String text)
    {
        for (const auto& secret : secrets)
            text = text.replace (secret, "***");
        return text;
    };

    juce::String excerpt;
    {
        // The lock is held just long enough to copy the start of the response; masking and logging
        // happen without it.
        const juce::ScopedLock dl (dataLock);
        if (responseStream != nullptr)
        {
            const auto* bytes = static_cast<const char*> (responseStream->getData());
            const auto size = responseStream->getDataSize();
            excerpt = qlCurlBytesAsText (bytes, qlCurlUTF8Prefix (bytes, size, logResponseLimit));
        }
    }

    juce::Logger::writeToLog (urlForLog (address));
    juce::Logger::writeToLog ("Curl Error Code:" + juce::String (code));
    juce::Logger::writeToLog (masked (excerpt));
    juce::Logger::writeToLog (masked (getErrorText()));
}

void QLLuaCurl::dispatchScript (const char* handler, bool releaseTable)
{
    // The message holds the link and not the request, which may be gone when it runs. The handler
    // name travels as a bare pointer, so it must be a string literal.
    QLLuaCurlScriptLink::Ptr link (scriptLink);
    if (link == nullptr || ! link->isAttached())
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
        link->dispatch (handler, releaseTable);
    else
        juce::MessageManager::callAsync ([link, handler, releaseTable] { link->dispatch (handler, releaseTable); });
}

//==============================================================================
size_t QLLuaCurl::writeBody (char* data, size_t size, size_t count, void* self)
{
    auto& request = *static_cast<QLLuaCurl*> (self);
    const auto bytes = size * count;
    // Accepting fewer bytes than were offered makes libcurl abort the transfer.
    if (request.stopRequested())
        return 0;

    const juce::ScopedLock dl (request.dataLock);
    auto* target = request.outputStream != nullptr ? request.outputStream : request.responseStream.get();
    if (target == nullptr || ! target->write (data, bytes))
        return 0;   // aborts the transfer
    return bytes;
}

size_t QLLuaCurl::readUpload (char* buffer, size_t size, size_t count, void* self)
{
    auto& request = *static_cast<QLLuaCurl*> (self);
    if (request.uploadStream == nullptr)
        return 0;
    // The limit of 2 to the power of 30 keeps the count within an int. Returning 0 tells libcurl
    // that the upload is complete.
    const int read = request.uploadStream->read (buffer, (int) juce::jmin (size * count, (size_t) 1 << 30));
    return read > 0 ? (size_t) read : 0;
}

size_t QLLuaCurl::receiveHeader (char* data, size_t size, size_t count, void* self)
{
    auto& request = *static_cast<QLLuaCurl*> (self);
    const auto bytes = size * count;
    if (request.stopRequested())
        return 0;

    // A line that is too long or not valid UTF-8 is skipped but reported as taken, so the transfer
    // goes on.
    if (bytes > (size_t) std::numeric_limits<int>::max() || ! QLUTF8Text::isValid (data, (int) bytes))
        return bytes;

    if ((bytes == 2 && data[0] == '\r' && data[1] == '\n') || (bytes == 1 && data[0] == '\n'))
    {
        // Called before stateLock is taken, because it may wait for a handler on the message
        // thread that reads the headers itself. That handler may also cancel, hence the second
        // check.
        request.finishHeaderBlock();
        return request.stopRequested() ? 0 : bytes;
    }

    const auto line = QLUTF8Text::toString (data, (int) bytes);
    const juce::ScopedLock sl (request.stateLock);
    // Only the first such line of a block is the status line; a later header whose name starts
    // with HTTP is kept.
    if (! request.statusLineSeen && line.startsWithIgnoreCase ("HTTP"))
    {
        request.statusLineSeen = true;
        return bytes;
    }
    if (! line.containsChar (':'))
        return bytes;

    // "Content-Type: text/html" with its line end gives the name "Content-Type" and the value
    // "text/html". A repeated header replaces the earlier one.
    const auto name = line.upToFirstOccurrenceOf (":", false, false);
    const auto value = line.fromFirstOccurrenceOf (":", false, false).trim();
    request.incomingHeaders.erase (name);
    request.incomingHeaders[name] = value;

    if (name.equalsIgnoreCase ("set-cookie"))
    {
        // After a redirect the cookie belongs to the host that is answering now, not to the one
        // that was opened.
        char* current = nullptr;
        curl_easy_getinfo (qlCurlHandle (request.handle), CURLINFO_EFFECTIVE_URL, &current);
        const auto host = qlCurlHostOf (current != nullptr ? QLUTF8Text::toString (current) : request.url);
        for (const auto& [cookieName, cookieValue] : parseCookieText (value))
        {
            request.cookieJar.erase (cookieName);
            request.cookieJar[cookieName] = { cookieValue, host };
        }
    }
    return bytes;
}

void QLLuaCurl::finishHeaderBlock()
{
    // Runs for each header block, so a redirect followed by a 200 comes through here twice and the
    // script's onheaders is called twice.
    auto* h = qlCurlHandle (handle);
    long status = 0;
    curl_easy_getinfo (h, CURLINFO_RESPONSE_CODE, &status);
    responseCode = (int) status;
    curl_off_t length = -1;
    if (curl_easy_getinfo (h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
        announcedLength = (double) length;
    {
        const juce::ScopedLock sl (stateLock);
        statusLineSeen = false;
        // The block is swapped in whole, so readers never see half of it. The clear puts the
        // moved-from map into a known state.
        responseHeaders = std::move (incomingHeaders);
        incomingHeaders.clear();
    }

    // A body of known length goes into the response block without growing it piece by piece.
    const auto expected = getContentLength();
    // Answers of 256 MB or more are left to grow as data arrives, so an announced length alone
    // cannot claim that much memory.
    if (status >= 200 && status < 300 && expected > 0 && expected < qlCurlPreallocationLimit)
    {
        const juce::ScopedLock dl (dataLock);
        if (outputStream == nullptr && responseStream != nullptr)
            responseStream->preallocate ((size_t) expected);
    }

    QLLuaCurlScriptLink::Ptr link (scriptLink);
    if (link != nullptr && link->isAttached())
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            link->dispatch ("onheaders", false);
        }
        else
        {
            // The script sees the headers before the body comes. The wait gives up as soon as
            // the request is asked to stop or the state goes, so cancelling from the message
            // thread never waits on this thread while this thread waits on it.
            auto done = std::make_shared<juce::WaitableEvent>();
            // The event is shared because the message may run after this thread has stopped
            // waiting and left the function.
            if (juce::MessageManager::callAsync ([link, done] { link->dispatch ("onheaders", false); done->signal(); }))
                while (! done->wait (5))
                    if (stopRequested() || ! link->isAttached())
                        break;
        }
    }

    // Runs on the transfer's thread, after the script's handler has finished or the wait for it
    // was given up.
    if (headersFunction)
        headersFunction (*this);
}

int QLLuaCurl::reportProgress (void* self, long long downloadTotal, long long downloaded,
                               long long uploadTotal, long long uploaded)
{
    auto& request = *static_cast<QLLuaCurl*> (self);
    if (request.asynchronous && juce::Thread::getCurrentThread() == &request && request.threadShouldExit())
        return 1;

    // A total of 0 means unknown: the last fraction stays and no division by zero occurs. 50 of
    // 200 bytes give 0.25.
    if (downloadTotal != 0)
    {
        request.downloadFraction = (double) downloaded / (double) downloadTotal;
        if (request.fractionTarget != nullptr)
            *request.fractionTarget = request.downloadFraction;
    }
    if (uploadTotal != 0)
        request.uploadFraction = (double) uploaded / (double) uploadTotal;

    QLLuaCurlScriptLink::Ptr link (request.scriptLink);
    if (request.scriptProgress && link != nullptr && link->isAttached())
    {
        const double fractions[] = { request.downloadFraction, request.uploadFraction };
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            link->dispatch ("onprogress", false, fractions);
        }
        else if (! request.progressPending->exchange (true))
        {
            // One report waits at a time: libcurl reports far more often than a script can
            // follow, and the script sees the fractions of when its report was posted. The
            // message holds the link and the flag, never the request itself.
            auto pending = request.progressPending;
            const double down = fractions[0], up = fractions[1];
            if (! juce::MessageManager::callAsync ([link, pending, down, up]
                                                   {
                                                       // Cleared before the handler runs, so a newer report
                                                       // can be queued meanwhile. If posting fails, the
                                                       // flag is cleared below, as otherwise no report
                                                       // would follow.
                                                       pending->store (false);
                                                       const double values[] = { down, up };
                                                       link->dispatch ("onprogress", false, values);
                                                   }))
                request.progressPending->store (false);
        }
        request.sendChangeMessage();
    }

    if (request.progressFunction)
        request.progressFunction ((double) downloaded, (double) downloadTotal, (double) uploadTotal, (double) uploaded);

    // A nonzero value makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which perform does not
    // log as a failure.
    return request.cancelRequested ? 1 : 0;
}

//==============================================================================
juce::String QLLuaCurl::getEffectiveURL() const
{
    const juce::ScopedLock sl (stateLock);
    return effectiveURL;
}

const void* QLLuaCurl::getResponseData() const
{
    // The lock ends with this call. A caller that reads through the pointer while a transfer may
    // run must hold getDataLock around both, as the Lua property does.
    const juce::ScopedLock dl (dataLock);
    return responseStream != nullptr ? responseStream->getData() : nullptr;
}

size_t QLLuaCurl::getResponseSize() const
{
    const juce::ScopedLock dl (dataLock);
    return responseStream != nullptr ? responseStream->getDataSize() : 0;
}

juce::MemoryBlock QLLuaCurl::copyResponseData() const
{
    const juce::ScopedLock dl (dataLock);
    if (responseStream == nullptr)
        return {};
    // A copy, so the caller can use it without the lock.
    return juce::MemoryBlock (responseStream->getData(), responseStream->getDataSize());
}

juce::String QLLuaCurl::getResponseText() const
{
    const juce::ScopedLock dl (dataLock);
    // A response of textLimit bytes or more gives empty text; its bytes are still available
    // through the data getters.
    if (responseStream == nullptr || responseStream->getDataSize() >= textLimit)
        return {};
    return qlCurlBytesAsText (static_cast<const char*> (responseStream->getData()), responseStream->getDataSize());
}

juce::String QLLuaCurl::getErrorText() const
{
    const int code = resultCode.load();
    return code == 0 ? juce::String() : QLUTF8Text::toString (curl_easy_strerror ((CURLcode) code));
}

double QLLuaCurl::getContentLength() const
{
    double length = announcedLength.load();
    if (length < 0)
    {
        // libcurl announces the length once it reads the body; until then the header says it.
        const auto header = getResponseHeader ("Content-Length").trim();
        // Anything but digits is ignored, and the length then stays negative, meaning unknown.
        if (header.isNotEmpty() && header.containsOnly ("0123456789"))
            length = (double) header.getLargeIntValue();
    }

    const auto contentRange = getResponseHeader ("Content-Range");
    if (length != 0.0 && contentRange.isNotEmpty())
    {
        const auto total = (contentRange.containsChar ('/') ? contentRange.fromFirstOccurrenceOf ("/", false, false)
                                                            : contentRange.fromFirstOccurrenceOf ("-", false, false)).trim();
        if (total.isNotEmpty() && total.containsOnly ("0123456789"))
            return (double) total.getLargeIntValue();
    }
    return length;
}

QLLuaCurl::NameMap QLLuaCurl::getResponseHeaders() const
{
    const juce::ScopedLock sl (stateLock);
    return responseHeaders;
}

juce::String QLLuaCurl::getResponseHeader (const juce::String& name) const
{
    const juce::ScopedLock sl (stateLock);
    const auto found = responseHeaders.find (name);
    // Empty text stands both for a missing header and for one without a value.
    return found != responseHeaders.end() ? found->second : juce::String();
}

juce::String QLLuaCurl::getContentType() const
{
    return getResponseHeader ("Content-Type");
}
