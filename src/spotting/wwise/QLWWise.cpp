/*
 * Hands spotted sound regions to Wwise as JSON requests over HTTP, and finds out whether a Wwise
 * server answers at all. A spotting run goes beginSpotting(), spot() per region, endSpotting():
 * spot() only queues import entries in pendingImports, and endSpotting() posts them as one
 * request. The probe's result sits in two flags shared by every instance, so it outlasts the
 * temporary object that install() probes with.
 */
#include "spotting/wwise/QLWWise.h"

#include "app/alerts/AlertWindowCallback.h"
#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/text/QLJSONReader.h"
#include "scripting/curl/QLLuaCurl.h"
#include "spotting/connectors/QLProcess.h"

#include <atomic>
#include <cmath>

namespace
{
// The second flag means something only once the first is true; both stay as they are until
// resetProbe().
std::atomic<bool> wwiseProbed { false }, wwiseAvailable { false };

// Makes a new object on each call, since copies of a var share one DynamicObject and a reused one
// would show later changes everywhere.
juce::var wwiseObject()
{
    return juce::var (new juce::DynamicObject());
}

/** Whether the answer's "apiVersion", read as an integer, is above 0. A number that is no
    integer counts by its value: converting one beyond the integers to an integer is undefined. */
bool answersApiVersion (const juce::var& answer)
{
    // An answer without the property, or one that is no object, counts as 0 and so as no. For a
    // double, 1.0 passes and 0.5 does not, as truncation would have it.
    const auto version = answer.getProperty ("apiVersion", 0);
    if (version.isDouble())
        return (double) version >= 1.0;
    return (juce::int64) version > 0;
}

/** POSTs the JSON text to the endpoint; the response code, and its text with the error text. */
int wwisePost (const juce::String& endpoint, const juce::String& body, juce::String& responseText, juce::String& errorText)
{
    QLLuaCurl::Ptr request (new QLLuaCurl());
    request->open (endpoint);
    request->setMethod ("POST");
    request->setPostData (body);
    request->setRequestHeader ("Content-Type", "application/json");
    // The response is read right after start(), so the call has to block until the request is
    // done.
    request->setAsynchronous (false);
    request->start();
    responseText = request->getResponseText();
    errorText = request->getErrorText();
    return request->getResponseCode();
}
}

QLWWise::QLWWise() = default;

// Port 8090 stands in when there is no application instance or the preference is unset. The port
// is read at each call, so a changed preference applies to the next request.
juce::String QLWWise::getEndpoint() const
{
    int port = 8090;
    auto application = QLApplication::getInstance();
    if (application != nullptr)
        port = (int) application->valuePrefs.getProperty ("wwisePort", 8090);
    return "http://" + host + ":" + juce::String (port) + "/waapi";
}

void QLWWise::resetProbe()
{
    wwiseProbed = false;
    wwiseAvailable = false;
}

bool QLWWise::getWwiseInfo()
{
    if (wwiseProbed)
        return wwiseAvailable;

    auto envelope = wwiseObject();
    envelope.getDynamicObject()->setProperty ("uri", "ak.wwise.GetWwiseInfo");
    envelope.getDynamicObject()->setProperty ("options", wwiseObject());
    envelope.getDynamicObject()->setProperty ("args", wwiseObject());

    juce::String responseText, errorText;
    const auto code = wwisePost (getEndpoint(), juce::JSON::toString (envelope, true), responseText, errorText);
    // Set before the answer is judged, so a failed probe is remembered too and later calls return
    // false without a request until resetProbe().
    wwiseProbed = true;

    if (code == 200)
    {
        juce::var answer;
        if (QLJSONReader::read (responseText, answer).wasOk() && answersApiVersion (answer))
        {
            wwiseAvailable = true;
            return true;
        }
        return false;
    }

    juce::Logger::writeToLog ("WWise:" + responseText + ":" + errorText);
    return false;
}

// Drops the entries of the previous run. endSpotting() leaves them in place, so without this call
// they would be imported again.
void QLWWise::beginSpotting (int)
{
    pendingImports = juce::var();
}

// Queues two entries per region, the sound object and the audio source below it, and sends nothing
// itself. For a region "Door" the paths end in "<Sound SFX>Door" and "<Sound
// SFX>Door\<AudioFileSource>Door".
int QLWWise::spot (const juce::String& regionName, int startSample, int stopSample, int, int, int)
{
    jassert (getSourceFile().existsAsFile());
    if (! pendingImports.isArray())
        pendingImports = juce::Array<juce::var>();

    const juce::String objectPath = "\\Actor-Mixer Hierarchy\\Default Work Unit\\<Sound SFX>" + regionName;
    auto entryA = wwiseObject();
    entryA.getDynamicObject()->setProperty ("objectPath", objectPath);
    auto entryB = wwiseObject();

    if (auto record = getMetadata())
    {
        entryA.getDynamicObject()->setProperty ("notes", record->getString ("Description"));
        auto* source = entryB.getDynamicObject();
        source->setProperty ("audioFile", getSourceFile().getFullPathName());
        source->setProperty ("objectPath", objectPath + "\\<AudioFileSource>" + regionName);

        const auto frames = (int) (record->hasKey ("TotalFrames") ? record->getInt64 ("TotalFrames") : 0);
        const float rate = record->hasKey ("SampleRate") ? (float) record->getDouble ("SampleRate", 1.0) : 1.0f;
        jassert (rate > 0.0f);

        // Without a length or a rate the trims would divide by zero, and NaN or infinity is no
        // JSON number: the file is imported whole.
        if (frames <= 0 || ! (rate > 0.0f) || ! std::isfinite (rate))
        {
            // Logged once per object, however many regions lack these values.
            if (! trimWarningLogged)
                juce::Logger::writeToLog ("WWise: no TotalFrames or SampleRate for " + getSourceFile().getFullPathName()
                                          + ", imported untrimmed");
            trimWarningLogged = true;
        }
        else
        {
            // Trims are in seconds. With 96000 frames at 48000 the duration is 2; a start of 24000
            // gives 0.25 * 2 = 0.5 and a stop of 72000 gives 1.5. The casts to float keep the
            // divisions from truncating to 0. A start at 0 or a stop at or past the last frame
            // sets no trim.
            const float duration = (float) frames / rate;
            if (startSample > 0)
                source->setProperty ("@TrimBegin", (double) ((float) startSample / (float) frames * duration));
            if (stopSample < frames)
            {
                jassert ((float) stopSample / (float) frames * duration < duration);
                source->setProperty ("@TrimEnd", (double) ((float) stopSample / (float) frames * duration));
            }
        }
    }

    pendingImports.append (entryA);
    pendingImports.append (entryB);
    return 0;
}

void QLWWise::endSpotting (bool shouldActivate)
{
    // A run without any spot() leaves a void var here, and no request is made.
    if (pendingImports.isArray() && pendingImports.size() > 0)
    {
        auto language = wwiseObject();
        language.getDynamicObject()->setProperty ("importLanguage", "SFX");
        auto args = wwiseObject();
        args.getDynamicObject()->setProperty ("importOperation", "createNew");
        args.getDynamicObject()->setProperty ("default", language);
        args.getDynamicObject()->setProperty ("imports", pendingImports);
        auto request = wwiseObject();
        request.getDynamicObject()->setProperty ("uri", "ak.wwise.core.audio.import");
        request.getDynamicObject()->setProperty ("options", wwiseObject());
        request.getDynamicObject()->setProperty ("args", args);

        const auto body = juce::JSON::toString (request, true);
        juce::Logger::writeToLog (body);

        juce::String responseText, errorText;
        if (wwisePost (getEndpoint(), body, responseText, errorText) != 200)
        {
            const auto text = responseText + ":" + errorText;
            juce::Logger::writeToLog (text);
            (new AlertWindowCallback (text))->post();
        }
    }

    // Runs whether or not the import succeeded.
    if (shouldActivate)
        QLDAWSpot::activate();
}

QLDAWSpot* createWwiseSpotter()
{
    return new QLWWise();
}

void QLWWise::install()
{
    QLDAWSpot::registerSpotter ("WWise API", [] { return createWwiseSpotter(); });
    // A temporary instance is enough, as the result is kept in the shared flags.
    QLProcess::setWwiseProbe ([] { return QLWWise().getWwiseInfo(); });
}
