/*
 * Speaks the daemon's XML protocol over one socket, with a thread of its own for receiving.
 * Requests go out through sendXml on the caller's thread. In the other direction run reads bytes,
 * receive collects them in pending and cuts out whole messages, and parseMessage feeds each to
 * expat, whose callbacks come back as startElement, characterData and endElement. Results leave
 * the daemon thread through post, which queues them for the message thread. The parser and the
 * gathering state have no lock, so they must stay with the receiving thread.
 */
#include "network/daemon/QLDaemonHQ.h"

#include "foundation/threads/ThreadPriority.h"
#include "foundation/util/QLHelpers.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLCFPropertyList.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/text/QLUTF8Text.h"

#include <boost/make_shared.hpp>

#include <expat.h>

namespace
{
// The stream is cut by comparing bytes, before any XML is parsed, so the end tag must arrive in
// exactly this spelling. The end tag of messagestring does not match, because an "s" follows where
// the marker has its closing bracket.
const std::string qlDaemonMessageEnd ("</message>");
constexpr int qlDaemonReadSize = 4096;

// The receive loop waits at most this long per look, so that a client being deleted stops at
// once; a time-out only means "wait again".
constexpr int qlDaemonWaitSliceMilliseconds = 100;

// These are the elements whose text matters. The list and the branches of handleData belong
// together: a name missing here never has its text gathered, and a name without a branch there is
// ignored.
bool qlDaemonIsDataElement (const juce::String& name)
{
    return name == "mysqlauth" || name == "userdetails" || name == "usersgroups" || name == "groupinfo"
        || name == "messagestring";
}

/** The property list that a base64 payload holds, or null when it is empty, not base64 or no
    property list. */
std::unique_ptr<QLCFPropertyList> qlDaemonDecodePlist (const std::string& text)
{
    if (text.empty())
        return {};

    const auto bytes = base64Decode (QLUTF8Text::toString (text.data(), (int) text.size()));
    if (bytes == nullptr || bytes->getSize() == 0)
        return {};

    auto plist = std::make_unique<QLCFPropertyList> (bytes->toString());
    return plist->isValid() ? std::move (plist) : nullptr;
}

boost::shared_ptr<QLCFDictionary> qlDaemonDecodeDictionary (const std::string& text)
{
    const auto plist = qlDaemonDecodePlist (text);
    // A valid property list may still hold another type, such as an array, and the cast below does
    // not check. The type test has to come first.
    if (plist == nullptr || CFGetTypeID (plist->get()) != CFDictionaryGetTypeID())
        return {};

    CFRetain (plist->get());
    return boost::make_shared<QLCFDictionary> ((CFDictionaryRef) plist->get());
}

boost::shared_ptr<QLCFArray> qlDaemonDecodeArray (const std::string& text)
{
    const auto plist = qlDaemonDecodePlist (text);
    if (plist == nullptr || CFGetTypeID (plist->get()) != CFArrayGetTypeID())
        return {};

    return boost::make_shared<QLCFArray> ((CFArrayRef) plist->get());
}

/** A whole signed decimal integer, as the daemon writes its result codes. */
bool qlDaemonIsInteger (const juce::String& text)
{
    // One sign is taken off, then only digits may remain: "-14090" leaves "14090" and passes,
    // while "-" leaves nothing and "--5" leaves "-5", so both are refused.
    auto digits = text.startsWithChar ('-') || text.startsWithChar ('+') ? text.substring (1) : text;
    return digits.isNotEmpty() && digits.length() <= 10 && digits.containsOnly ("0123456789");
}

juce::String qlDaemonFirstAttribute (const char** attributes)
{
    // Expat passes names and values alternately with a null at the end, so index 1 is the first
    // attribute's value, whatever its name. An element without attributes gives an empty string.
    if (attributes == nullptr || attributes[0] == nullptr || attributes[1] == nullptr)
        return {};
    return QLUTF8Text::toString (attributes[1]);
}

void XMLCALL qlDaemonStart (void* user, const XML_Char* name, const XML_Char** attributes);
void XMLCALL qlDaemonEnd (void* user, const XML_Char* name);
void XMLCALL qlDaemonData (void* user, const XML_Char* text, int length);
}

// Expat's C callbacks reach the client's private handlers through this bridge, a friend.
struct QLDaemonHQParserBridge
{
    static void start (QLDaemonHQ& c, const char* n, const char** a)  { c.startElement (QLUTF8Text::toString (n), a); }
    static void end (QLDaemonHQ& c, const char* n)                    { c.endElement (QLUTF8Text::toString (n)); }
    static void data (QLDaemonHQ& c, const char* t, int l)            { c.characterData (t, l); }
};

namespace
{
void XMLCALL qlDaemonStart (void* user, const XML_Char* name, const XML_Char** attributes)
{
    // The pointer is the one installHandlers registered as user data. The cast relies on that
    // being a QLDaemonHQ.
    QLDaemonHQParserBridge::start (*static_cast<QLDaemonHQ*> (user), name, attributes);
}

void XMLCALL qlDaemonEnd (void* user, const XML_Char* name)
{
    QLDaemonHQParserBridge::end (*static_cast<QLDaemonHQ*> (user), name);
}

void XMLCALL qlDaemonData (void* user, const XML_Char* text, int length)
{
    // Expat's text is not null-terminated, so the length must travel with it.
    QLDaemonHQParserBridge::data (*static_cast<QLDaemonHQ*> (user), text, length);
}
}

QLDaemonHQ::QLDaemonHQ()
    : juce::Thread ("daemon thread"),
      socket (std::make_unique<juce::StreamingSocket>()),
      parser (XML_ParserCreate (nullptr)),
      owner (std::make_shared<Owner>())
{
    owner->client = this;
    installHandlers();
}

QLDaemonHQ::~QLDaemonHQ()
{
    // Cleared first, so that calls already queued, and those the thread still posts while it
    // stops, find no client.
    owner->client = nullptr;
    // Waits without a time limit for run to return. The parser and the socket are used by run, so
    // they may be released only after this.
    stopThread (-1);
    XML_ParserFree (parser);
    socket->close();
}

// Used by the constructor and again after every parser reset, because XML_ParserReset also clears
// the handlers and the user data. Without the second use, the first message would be handled and
// all later ones would pass unnoticed.
void QLDaemonHQ::installHandlers()
{
    XML_SetUserData (parser, this);
    XML_SetElementHandler (parser, qlDaemonStart, qlDaemonEnd);
    XML_SetCharacterDataHandler (parser, qlDaemonData);
}

bool QLDaemonHQ::connect (const juce::String& host, int port)
{
    if (! socket->connect (host, port, 3000))
        return false;

    // The thread starts only on a connected socket; a failed attempt leaves none running.
    startThread (juceThreadPriority (5));
    return true;
}

bool QLDaemonHQ::isConnected() const
{
    return socket->isConnected();
}

juce::Result QLDaemonHQ::sendQueryVersion()
{
    return sendXml ("<message><queryversion></queryversion></message>");
}

juce::String QLDaemonHQ::makeAuthenticateMessage (const juce::String& name, const juce::String& pass)
{
    // Building the text from elements escapes the values, so a name or password containing an
    // angle bracket cannot close an element or imitate the end of the message.
    juce::XmlElement message ("message");
    auto* authenticate = message.createNewChildElement ("authenticate");
    authenticate->createNewChildElement ("username")->addTextElement (name);
    authenticate->createNewChildElement ("userpass")->addTextElement (pass);
    return message.toString (juce::XmlElement::TextFormat().withoutHeader().singleLine());
}

void QLDaemonHQ::sendAuthenticate (const juce::String& name, const juce::String& pass)
{
    // Kept because the daemon's result does not repeat them: handleAuthResult emits these members
    // with authenticated. A later call replaces both.
    userName = name;
    password = pass;

    if (name.isEmpty() || pass.isEmpty())
    {
        // This signal is emitted directly, before the method returns, unlike the failures reported
        // by the daemon, which are posted.
        authenticationFailed (TRANS ("Blank User Name or Password"), TRANS ("You have to input a valid username and password."));
        return;
    }

    juce::Logger::writeToLog ("Sending Authenticate Request:" + name);
    sendXml (makeAuthenticateMessage (name, pass));
}

juce::Result QLDaemonHQ::sendXml (const juce::String& text)
{
    const juce::ScopedLock sl (writeLock);
    // The size given to the socket must count UTF-8 bytes, not characters: an accented letter such
    // as é takes two.
    const auto bytes = text.toStdString();

    if (socket->write (bytes.data(), (int) bytes.size()) <= 0)
        return juce::Result::fail ("unable to send message");

    return juce::Result::ok();
}

//==============================================================================
void QLDaemonHQ::run()
{
    juce::HeapBlock<char> buffer (qlDaemonReadSize);

    while (! threadShouldExit())
    {
        // The result is 1 when there is something to read, 0 on a time-out and -1 on an error. The
        // time-out brings the loop back to the exit test.
        const auto ready = socket->waitUntilReady (true, qlDaemonWaitSliceMilliseconds);

        if (ready == 0)
            continue;

        // A peer that closed the connection reads as readable with no bytes: that ends the
        // loop like an error, or it would spin.
        const auto received = ready > 0 ? socket->read (buffer.get(), qlDaemonReadSize, false) : -1;

        // Three cases get past this line: an error (-1), a closed connection (0) and an overlong
        // message, where bytes arrived but receive returned false. Only the last is logged below;
        // all three end the loop.
        if (received > 0 && receive (buffer.get(), (size_t) received))
            continue;

        if (received > 0)
            juce::Logger::writeToLog ("Daemon message longer than " + juce::String ((juce::int64) maxMessageBytes)
                                      + " bytes without its end: connection given up");

        // A thread that has been told to stop ends silently, since the broken connection is then
        // of no interest to the user.
        if (! threadShouldExit())
            postAlert (TRANS ("Connection error:"), TRANS ("An error occurred while communicating with the Daemon."));
        break;
    }
}

bool QLDaemonHQ::receive (const char* bytes, size_t size)
{
    pending.append (bytes, size);

    // One read may complete several messages or none, so the loop runs until no end marker is
    // left. With one and a half messages waiting, the first is parsed and the half stays in
    // pending for the next read.
    for (;;)
    {
        // The search skips what earlier calls have covered. The marker has 10 characters, so after
        // 4096 bytes without it the next search starts at 4087: the last 9 bytes are the most that
        // an unfinished marker can occupy.
        const auto end = pending.find (qlDaemonMessageEnd, searchFrom);

        if (end == std::string::npos)
        {
            // Tested only once the whole messages have been cut off, so many short messages in a
            // row do not add up to the limit.
            if (pending.size() > maxMessageBytes)
            {
                pending.clear();
                pending.shrink_to_fit();
                searchFrom = 0;
                return false;
            }

            // The marker may straddle this read and the next: look again from just before the
            // end, so the search over a long message stays linear.
            searchFrom = pending.size() >= qlDaemonMessageEnd.size() ? pending.size() - qlDaemonMessageEnd.size() + 1 : 0;
            return true;
        }

        const auto length = end + qlDaemonMessageEnd.size();
        // The parser reads directly from pending, so the bytes may be erased only after this
        // returns. The remainder then moves to the front, and the search must start at 0 again.
        parseMessage (pending.data(), length);
        pending.erase (0, length);
        searchFrom = 0;
    }
}

void QLDaemonHQ::parseMessage (const char* bytes, size_t size)
{
    currentElement.clear();
    currentData.clear();

    // A parse error costs only the rest of this message: the connection stays, and whatever the
    // handlers posted before the error still takes effect.
    if (XML_Parse (parser, bytes, (int) size, XML_FALSE) == XML_STATUS_ERROR)
    {
        const auto code = XML_GetErrorCode (parser);
        // XML_ERROR_ABORTED is the outcome of XML_StopParser in startElement, the normal course
        // for an accepted version, and not worth a log line.
        if (code != XML_ERROR_ABORTED)
            juce::Logger::writeToLog (juce::String::formatted ("ParseError:%i", (int) code));
    }

    // Every message is a document of its own, whatever became of the last one.
    XML_ParserReset (parser, nullptr);
    installHandlers();
    currentElement.clear();
    currentData.clear();
}

void QLDaemonHQ::startElement (const juce::String& name, const char** attributes)
{
    // Every start tag discards the text gathered so far, so a data element must not contain other
    // elements.
    currentElement.clear();
    currentData.clear();

    if (name == "version")
    {
        // Without an attribute there is no version, which matches nothing.
        if (qlDaemonFirstAttribute (attributes) == protocolVersion)
        {
            // Nothing after a matching version is needed, so the rest of the message is not
            // parsed.
            XML_StopParser (parser, XML_FALSE);
            post ([] (QLDaemonHQ& c) { c.versionAccepted(); });
            return;
        }

        // A mismatch only raises the alert. The connection stays open and versionAccepted is not
        // emitted.
        postAlert (TRANS ("Server Version out of Sync"),
                   TRANS ("The server reported a different version than I expected.  Check with your sys admin to make sure you are running the most recent versions."));
    }
    else if (name == "ping")
    {
        // Answered directly from the daemon thread, so a busy message thread does not delay the
        // pong.
        sendXml ("<message><pong></pong></message>");
    }
    else if (name == "librarian")
    {
        juce::Logger::writeToLog ("Daemon:Librarian User");
        post ([] (QLDaemonHQ& c) { c.librarianGranted(); });
    }
    else if (name == "authresult")
    {
        handleAuthResult (qlDaemonFirstAttribute (attributes));
    }

    currentElement = name;
}

void QLDaemonHQ::handleAuthResult (const juce::String& attribute)
{
    // Only a whole signed integer is a code: an empty or garbled result is no log-in.
    const bool isCode = qlDaemonIsInteger (attribute);
    const auto code = isCode ? attribute.getIntValue() : 0;

    // Both tests are needed: getIntValue gives 0 for text without a number, and 0 is also the code
    // for success.
    if (isCode && code == 0)
    {
        // The name and password are read when the call runs on the message thread, where
        // sendAuthenticate is called too, so they need no lock.
        post ([] (QLDaemonHQ& c) { c.authenticated (c.userName, c.password); });
        return;
    }

    juce::Logger::writeToLog ("Daemon Auth Result:" + attribute);

    juce::String title, text;

    // The 1 stands in for a result that is no integer. It matches no case, so the default text is
    // used, with the raw attribute in the title instead of a number.
    switch (isCode ? code : 1)
    {
        case -14090:
        case -14096:
        case -14481:
            title = TRANS ("Incorrect Authentication Attempt");
            text = TRANS ("Please double check your username and password and try again.");
            break;
        case -14292:
            title = TRANS ("Incorrect Authentication Attempt");
            text = TRANS ("Please contact the administrator.  The daemon node is not correct.");
            break;
        case -14162:
            title = TRANS ("Password Expired");
            text = TRANS ("The password you entered has expired, please contact the administrator.");
            break;
        default:
            title = TRANS ("An authentication error occurred:") + (isCode ? juce::String (code) : attribute);
            text = TRANS ("Please check with your system administrator for tips to resolve.");
            break;
    }

    post ([title, text] (QLDaemonHQ& c) { c.authenticationFailed (title, text); });
}

void QLDaemonHQ::characterData (const char* text, int length)
{
    // Expat hands character data over in pieces (it breaks at every line end), so a data
    // element's text is gathered here and decoded once, at its end.
    if (length > 0 && qlDaemonIsDataElement (currentElement))
        currentData.append (text, (size_t) length);
}

void QLDaemonHQ::endElement (const juce::String& name)
{
    // Only an element that is still the current one is handled. After userdetails ends,
    // currentElement is empty, so the end of the surrounding message does nothing more.
    if (name == currentElement && qlDaemonIsDataElement (name))
        handleData (name, currentData);

    currentElement.clear();
    currentData.clear();
}

void QLDaemonHQ::handleData (const juce::String& element, const std::string& text)
{
    if (element == "mysqlauth")
    {
        // Credentials that cannot be decoded are dropped without a signal or a log line.
        if (auto credentials = qlDaemonDecodeDictionary (text))
        {
            // The keys are read on the message thread, just before the emission.
            post ([credentials] (QLDaemonHQ& c)
            {
                c.mysqlCredentialsReceived (credentials->getString ("mysqlip", {}), credentials->getString ("mysqlname", {}),
                                            credentials->getString ("mysqlpass", {}));
            });
        }
    }
    else if (element == "userdetails")
    {
        if (auto details = qlDaemonDecodeDictionary (text))
        {
            juce::Logger::writeToLog ("Daemon: userdetails");
            // The captured shared pointer keeps the decoded values alive until the queued call has
            // run.
            post ([details] (QLDaemonHQ& c) { c.userDetailsReceived (details); });
        }
        else
        {
            juce::Logger::writeToLog ("Daemon:no user details");
        }
    }
    else if (element == "usersgroups")
    {
        if (auto groups = qlDaemonDecodeArray (text))
        {
            juce::Logger::writeToLog ("Daemon: usergroups");
            post ([groups] (QLDaemonHQ& c) { c.userGroupsReceived (groups); });
        }
        else
        {
            juce::Logger::writeToLog ("Daemon:no user groups");
        }
    }
    else if (element == "groupinfo")
    {
        if (auto info = qlDaemonDecodeArray (text))
        {
            juce::Logger::writeToLog ("Daemon: groupinfo(for librarian)");
            post ([info] (QLDaemonHQ& c) { c.groupInfoReceived (info); });
        }
        else
        {
            juce::Logger::writeToLog ("Daemon:no group info");
        }
    }
    else if (element == "messagestring")
    {
        // This text is plain, not base64. It also serves as the key for the translation lookup,
        // and an empty element still raises an alert.
        postAlert (TRANS ("Daemon Message:"), TRANS (QLUTF8Text::toString (text.data(), (int) text.size())));
    }
}

void QLDaemonHQ::post (std::function<void (QLDaemonHQ&)> call)
{
    // The queued call holds the shared owner instead of this, so it can outlive the client. The
    // pointer is tested on the message thread, where the client is also deleted, so it cannot
    // vanish between the test and the call.
    auto target = owner;
    juce::MessageManager::callAsync ([target, call = std::move (call)]
    {
        if (auto* client = target->client.load())
            call (*client);
    });
}

void QLDaemonHQ::postAlert (const juce::String& title, const juce::String& text)
{
    // Like the signals, an alert of a client that has gone by then is dropped.
    post ([title, text] (QLDaemonHQ&) { QLAlertPresenter::showMessage (title, text, QLAlert::Icon::none); });
}
