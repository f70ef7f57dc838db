/*
 * Turns a stored path into an address on the audition server and fetches waveform overviews
 * through such an address. makeAuditionURL settles the file's extension, then takes the S3 branch
 * or, if that is off, the HTTP branch; mappings, log-in and query parameters belong to HTTP alone.
 * Order matters in the HTTP branch: the mount prefix goes first, the mapping then works on the
 * plain name, and escaping comes after, so mappings are written against unescaped paths. The HEAD
 * checks and the overview GET share one replaceable transport.
 */
#include "network/QLHTTPURLGenerator.h"

#include "app/preferences/QLApplication.h"
#include "network/QLHTTPAuditionPrefs.h"
#include "foundation/text/QLRegEx.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/cflite/CFLite.h"
#include "waveform/archiver/QLWaveformArchiver.h"
#include "platform/text/QLUTF8Text.h"

namespace
{
// Escapes what is illegal in a URL plus the characters in `alsoEscape`. An empty result also
// stands for text the platform could not escape.
juce::String cfEscape (const juce::String& text, const char* alsoEscape)
{
    const auto source = text.toStdString();
    CFStringRef original = CFStringCreateWithCString (kCFAllocatorDefault, source.c_str(), kCFStringEncodingUTF8);
    CFStringRef force = CFStringCreateWithCString (kCFAllocatorDefault, alsoEscape, kCFStringEncodingUTF8);
    CFStringRef escaped = CFURLCreateStringByAddingPercentEscapes (kCFAllocatorDefault, original, nullptr, force,
                                                                   kCFStringEncodingUTF8);
    juce::String result;
    if (escaped != nullptr)
    {
        // CFStringGetLength counts UTF-16 units, and one unit can need several UTF-8 bytes, so the
        // buffer is sized for the worst case. The added byte is for the terminating zero, which
        // the maximum leaves out.
        const auto length = CFStringGetMaximumSizeForEncoding (CFStringGetLength (escaped), kCFStringEncodingUTF8) + 1;
        juce::HeapBlock<char> buffer ((size_t) length, true);
        if (CFStringGetCString (escaped, buffer.get(), length, kCFStringEncodingUTF8))
            result = QLUTF8Text::toString (buffer.get());
        CFRelease (escaped);
    }
    CFRelease (original);
    CFRelease (force);
    return result;
}

// Creating a MessageManager here would make the asking thread the message thread, so this only
// looks for an existing one. Without one the answer is false and no message box is shown.
bool onMessageThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}

// Cuts after the last dot and keeps that dot, so `extension` is given without one: "kick.v2.wav"
// with "qlwf" becomes "kick.v2.qlwf".
juce::String replaceExtension (const juce::String& name, const juce::String& extension)
{
    if (! name.containsChar ('.'))
        return name + extension;
    return name.upToLastOccurrenceOf (".", true, false) + extension;
}

// Blocks the calling thread for the HEAD request. Without a transport the status is 0, which the
// callers' comparison with 200 treats as a failed check.
int headStatus (const juce::String& url)
{
    QLSignature::HttpRequest request;
    request.url = url;
    request.method = "HEAD";
    request.headers.set ("Connection", "close");
    request.timeoutSeconds = 10;
    request.connectTimeoutSeconds = 60;
    const auto& send = QLHTTPURLGenerator::transport();
    return send ? send (request).status : 0;
}

void addParameter (juce::String& url, const juce::String& name, const juce::String& value)
{
    url << (url.containsChar ('?') ? "&" : "?") << QLSignature::urlEscape (name);
    if (value.isNotEmpty())
        url << "=" << QLSignature::urlEscape (value);
}
}

// One transport is shared by all generators and starts out empty, so callers test it before
// sending. The reference allows assignment from outside; no lock guards it, so set it before other
// threads send requests.
QLSignature::Transport& QLHTTPURLGenerator::transport()
{
    static QLSignature::Transport send;
    return send;
}

juce::String QLHTTPURLGenerator::escapePath (const juce::String& path)
{
    // The platform escaping leaves what is legal anywhere in a URL; in a path "?", "#" and "%"
    // are not data, so a file named "Kick #1.wav" would lose its end.
    return cfEscape ("https://" + path, "?#%").substring (8);
}

// makeAuditionURL joins the name and password with ":" and ends them with "@", so each part is
// escaped separately before those separators are added.
juce::String QLHTTPURLGenerator::escapeUserInfo (const juce::String& text)
{
    return QLSignature::encodeRfc3986 (QLSignature::urlEscape (text));
}

juce::String QLHTTPURLGenerator::urlForDebugOutput (const juce::String& url)
{
    auto shown = url;
    const int scheme = shown.indexOf ("://");
    const int at = shown.indexOfChar ('@');
    const int pathStart = scheme >= 0 ? shown.indexOfChar (scheme + 3, '/') : -1;
    if (scheme >= 0 && at > scheme && (pathStart < 0 || at < pathStart))
        shown = shown.substring (0, scheme + 3) + shown.substring (at + 1);

    const int token = shown.indexOf ("authtoken=");
    if (token >= 0)
    {
        // The token's value runs to the next "&" or, when it is the last parameter, to the end.
        // The 10 added below is the length of "authtoken=", which stays visible.
        const int end = shown.indexOfChar (token, '&');
        shown = shown.substring (0, token + 10) + "***" + (end >= 0 ? shown.substring (end) : juce::String());
    }
    return shown;
}

// Rows are tried in tree order and the first match ends the search, so results are never fed
// through a second row. A name that no row matches comes back unchanged.
juce::String QLHTTPURLGenerator::applyMappings (const juce::String& name, const juce::ValueTree& mappings, bool forTransfer)
{
    for (const auto& row : mappings)
    {
        // Rows marked "audition" apply to listening only; a transfer passes over them and may
        // match a later row.
        if (forTransfer && (bool) row.getProperty ("audition", false))
            continue;

        const auto source = row.getProperty ("src").toString();
        const auto destination = row.getProperty ("dest").toString();

        if ((bool) row.getProperty ("regex", false))
        {
            QLRegEx expression;
            // A row whose expression does not compile is skipped rather than ending the search, so
            // one bad row does not disable those after it.
            if (expression.compile (source, true).isNotEmpty() || ! expression.isValid())
                continue;
            if (expression.find (name))
                return expression.replaceAll (name, destination, false);
        }
        else if (source.isNotEmpty() && name.startsWith (source))
        {
            // The check for an empty source matters because every name starts with the empty
            // string; without it, a blank row would end the search for all names.
            return name.replace (source, destination);
        }
    }
    return name;
}

// S3 wins when both preferences are on. An empty result means no address: neither access is on,
// the base has no proper protocol, or `verify` got a status other than 200. The log-in is used by
// the HTTP branch only.
juce::String QLHTTPURLGenerator::makeAuditionURL (const juce::String& path, bool forTransfer,
                                                  const juce::String& userName, const juce::String& password,
                                                  bool forWaveform, bool verify)
{
    auto app = QLApplication::getInstance();
    const auto prefs = app->v5Prefs;

    auto name = path;
    // Overviews have their own extension, which takes precedence over the preference. An empty
    // preference keeps the file's extension.
    if (forWaveform)
        name = replaceExtension (name, "qlwf");
    else if (const auto extension = prefs.getProperty (forTransfer ? "transferext" : "auditionext").toString(); extension.isNotEmpty())
        name = replaceExtension (name, extension);

    if ((bool) prefs.getProperty ("useS3", false))
    {
        const auto keyId = prefs.getProperty ("s3accessID").toString();
        const auto secret = QLSignature::decodeSecureSetting (prefs.getChildWithName ("s3secret"), app->getShortName());
        const auto bucket = prefs.getProperty ("s3bucket").toString();
        const auto region = prefs.getProperty ("s3region").toString();

        // Drops the 8 characters of "/Volumes" and keeps the slash after them:
        // "/Volumes/Sounds/a.wav" becomes "/Sounds/a.wav", which with bucket "lib" gives
        // "/lib/Sounds/a.wav".
        if (name.startsWith ("/Volumes"))
            name = name.substring (8);
        const auto s3Path = escapePath ("/" + bucket + name);

        auto credentials = new juce::DynamicObject();
        credentials->setProperty ("accessKeyId", keyId);
        credentials->setProperty ("secretAccessKey", secret);
        // The var takes shared ownership of the raw object and keeps it alive for both signatures.
        const juce::var credentialsVar (credentials);

        // The signature covers the HTTP method, so a URL signed for HEAD is not valid for GET. The
        // check and the returned address are therefore signed separately.
        auto makeRequest = [&] (bool head)
        {
            auto* r = new juce::DynamicObject();
            r->setProperty ("service", "s3");
            r->setProperty ("region", region);
            r->setProperty ("path", s3Path);
            r->setProperty ("signQuery", true);
            if (head)
                r->setProperty ("method", "HEAD");
            return juce::var (r);
        };

        if (verify)
        {
            const auto headURL = QLSignature::signV4 (makeRequest (true), credentialsVar).getProperty ("url", {}).toString();
            jassert (headURL.isNotEmpty());
            if (headStatus (headURL) != 200)
                return {};
        }
        return QLSignature::signV4 (makeRequest (false), credentialsVar).getProperty ("url", {}).toString();
    }

    if ((bool) prefs.getProperty ("useHTTP", false))
    {
        const auto base = prefs.getProperty ("httpurl").toString();
        if (base.isEmpty())
        {
            if (onMessageThread())
                QLAlertPresenter::showMessage (juce::translate ("HTTP Error"),
                                               juce::translate ("You have opted to use http access if the file's path is invalid.  "
                                                                "But the http prefix has not been set.  Please go to the http "
                                                                "preferences pane and try again."));
            // With no base address the caller gets its original path back, without the changed
            // extension, whereas an illegal protocol below gives an empty string.
            return path;
        }

        juce::Logger::outputDebugString ("Generate URL for source File:" + name);
        if (name.startsWith ("/Volumes"))
            name = name.substring (8);

        // The mount prefix is already gone here, so a mapping source for a file on the volume
        // "Sounds" begins with "/Sounds".
        if ((bool) prefs.getProperty ("useHttpMappings", false))
            name = applyMappings (name, prefs.getChildWithName ("httpmappings"), forTransfer);

        const int schemeEnd = base.indexOf ("://");
        if (schemeEnd <= 1)
        {
            juce::Logger::writeToLog ("illegal protocol");
            if (onMessageThread())
                QLAlertPresenter::showMessage (juce::translate ("Illegal protocol"),
                                               juce::translate ("You need to have a proper protocol ending with ://.  "
                                                                "Please go to the http preferences pane and try again."));
            return {};
        }

        juce::String url = base.substring (0, schemeEnd + 3);
        if ((bool) prefs.getProperty ("httpAuthenticate", false) && userName.isNotEmpty())
        {
            url << escapeUserInfo (userName);
            if (password.isNotEmpty())
                url << ":" << escapeUserInfo (password);
            url << "@";
        }
        url << base.substring (schemeEnd + 3);
        // The stored name brings its own leading slash, so one at the end of the base would be
        // doubled.
        if (url.endsWithChar ('/'))
            url = url.dropLastCharacters (1);
        url << escapePath (name);

        if ((bool) prefs.getProperty ("addHTTPParams", false))
        {
            addParameter (url, "user", userName);
            addParameter (url, "db", app->getDefaultDatabaseName());
            auto token = QLSignature::decodeSecureSetting (prefs.getChildWithName ("httpTokenSecret"), app->getShortName());
            // A token an older version kept in the clear still counts; on the message thread it
            // is enciphered into its secure tree at once.
            if (token.isEmpty() && prefs.hasProperty ("httpToken"))
                token = onMessageThread() ? QLHTTPAuditionPrefs::readAuditionToken() : prefs.getProperty ("httpToken").toString();
            if (token.isNotEmpty())
                addParameter (url, "authtoken", token);
            if (forTransfer)
                addParameter (url, "transfer", "1");
        }
        // The URL may carry a password and a token, so it is written out only through
        // urlForDebugOutput.
        juce::Logger::outputDebugString (urlForDebugOutput (url));

        if (verify && url.isNotEmpty() && headStatus (url) != 200)
            return {};
        return url;
    }

    return {};
}

// Every failure, from a missing address to a status other than 200, gives an empty array. No HEAD
// is sent first because the GET's own status already tells whether the file is there.
juce::Array<boost::shared_ptr<juce::MemoryBlock>> QLHTTPURLGenerator::fetchOverviews (const juce::String& path,
                                                                                     const juce::String& userName,
                                                                                     const juce::String& password)
{
    const auto url = makeAuditionURL (path, false, userName, password, true, false);
    if (url.isEmpty() || ! transport())
        return {};

    QLSignature::HttpRequest request;
    request.url = url;
    request.timeoutSeconds = 10;
    request.connectTimeoutSeconds = 10;
    const auto reply = transport() (request);
    if (reply.status != 200)
        return {};
    // The transport hands text; overview files are binary, so the GET keeps the raw bytes.
    const auto& bytes = reply.body;
    return QLWaveformArchiver::unarchive (bytes.getData(), bytes.getSize());
}
