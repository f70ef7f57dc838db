#include "transfer/conversion/QLFileConversion.h"

#include "app/preferences/CantarMode.h"
#include "app/preferences/QLApplication.h"
#include "foundation/files/FileNameHelpers.h"
#include "foundation/files/NamingExpression.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "rack/hosting/QLPlugInSupport.h"
#include "scanning/gateway/MetadataIO.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "transfer/conversion/NamingScheme.h"
#include "transfer/conversion/QLConversionHooks.h"
#include "platform/text/QLUTF8Text.h"

#include <boost/make_shared.hpp>

#include <lua.hpp>

#include <cmath>
#include <memory>
#include <set>

namespace
{
/** Held while a conversion chooses its destination, so that two never settle on one name. */
juce::CriticalSection& qlNamingDestinationLock()
{
    static juce::CriticalSection lock;
    return lock;
}

/** The final paths that living conversions have chosen and not yet written (under the
    destination lock): a later choice takes them as taken, though no file stands there yet. */
std::set<juce::String>& qlReservedDestinations()
{
    static std::set<juce::String> reserved;
    return reserved;
}

bool qlDestinationReserved (const juce::String& path)
{
    return qlReservedDestinations().count (path) > 0;
}

/** Serialises naming scripts (inside the destination lock). */
juce::CriticalSection& qlNamingScriptLock()
{
    static juce::CriticalSection lock;
    return lock;
}

void qlNamingReportScriptError (const juce::String& text)
{
    juce::Logger::writeToLog (text);
    QLAlertPresenter::current().show (QLAlert { "ERROR", text, {}, QLAlert::Icon::warning });
}

/** A name can never leave the transfer folder: separators and NUL go, whatever the options say,
    and a name that is only dots is no name. */
juce::String qlNamingKeepInFolder (const juce::String& name)
{
    auto cleaned = name.removeCharacters ("/\\");
    cleaned = juce::String (cleaned.getCharPointer());   // cuts at an embedded NUL
    if (cleaned == "." || cleaned == "..")
        return {};
    return cleaned;
}

bool qlNamingEndsWith (const juce::String& name, const juce::String& suffix)
{
    return name.length() > 2 && name.indexOf (suffix) == name.length() - suffix.length();
}

struct LuaStateCloser
{
    void operator() (lua_State* L) const  { if (L != nullptr) lua_close (L); }
};
}

//==============================================================================
bool QLFileConversion::runNamingScript (const juce::String& scheme, juce::String& candidate)
{
    const juce::ScopedLock sl (qlNamingScriptLock());

    auto application = QLApplication::getInstance();
    supportFolder = application->getSupportFolder();
    const auto scripts = supportFolder.getChildFile ("FilenamingScripts");
    if (! scripts.isDirectory())
        scripts.createDirectory();

    std::unique_ptr<lua_State, LuaStateCloser> state (QLConversionHooks::newNamingState ({ scripts }, supportFolder));
    auto* L = state.get();
    if (L == nullptr)
        return false;

    QLConversionHooks::registerUserPrefs (L, application->userPrefs);

    // The module name goes to require as a string of its own: a quote in a scheme name is part of
    // the name, never Lua code.
    const auto module = scheme.substring (0, scheme.toLowerCase().lastIndexOf (".lua"));
    lua_getglobal (L, "require");
    lua_pushstring (L, module.toRawUTF8());
    if (lua_pcall (L, 1, 0, 0) != 0)
    {
        qlNamingReportScriptError ("[ ERROR ] 1:" + QLUTF8Text::toString (lua_tostring (L, -1)));
        return false;
    }

    lua_getglobal (L, "makeName");
    if (! lua_isfunction (L, -1))
    {
        lua_settop (L, 0);
        return false;
    }

    const int base = lua_gettop (L) - 1;
    if (metadata == nullptr || ! metadata->pushToLua (L, true))
        lua_newtable (L);

    lua_newtable (L);
    lua_pushboolean (L, sumToMono ? 1 : 0);                   lua_setfield (L, -2, "sumToMono");
    lua_pushnumber (L, pitch);                                 lua_setfield (L, -2, "pitch");
    lua_pushboolean (L, spotAsRegion ? 1 : 0);                lua_setfield (L, -2, "spotAsRegion");
    lua_pushboolean (L, decodeMS ? 1 : 0);                    lua_setfield (L, -2, "midSide");
    lua_pushboolean (L, hasActivePlugIn() ? 1 : 0);           lua_setfield (L, -2, "plugins");
    lua_pushboolean (L, monitorMatrix.isIdentity() ? 0 : 1);  lua_setfield (L, -2, "legPicker");

    const int status = lua_pcall (L, 2, LUA_MULTRET, 0);
    if (status != 0)
    {
        qlNamingReportScriptError (juce::String::formatted ("[ ERROR ] %d:", status) + QLUTF8Text::toString (lua_tostring (L, -1)));
        return false;
    }

    if (lua_gettop (L) > base && (lua_type (L, -1) == LUA_TSTRING || lua_type (L, -1) == LUA_TNUMBER))
    {
        candidate = QLUTF8Text::toString (lua_tostring (L, -1));
        return true;
    }
    return false;
}

juce::String QLFileConversion::generateDestinationPath (int index)
{
    destinationBase.clear();
    extension.clear();

    const auto fileType = options.getProperty ("fileType").toString();
    jassert (fileType.isNotEmpty());
    if (reserveExtension)
        extension = "." + (fileType == "aac" ? juce::String ("m4a") : fileType);

    const auto scheme = (metadata != nullptr && metadata->hasKey ("OverrideScheme")) ? metadata->getString ("OverrideScheme")
                                                                                       : options.getProperty ("filenameScheme").toString();
    const bool stripIllegals = (bool) options.getProperty ("stripIllegals", true);
    const bool stripPercentage = (bool) options.getProperty ("stripPercentage", true);
    const auto suffix = index > 0 ? "-" + juce::String (index) : juce::String();

    juce::String candidate;
    bool haveCandidate = false;
    const bool script = scheme.endsWith (".lua");

    if (script)
    {
        juce::String made;
        if (runNamingScript (scheme, made) && made.isNotEmpty() && made != "_")
        {
            candidate = made + suffix;
            haveCandidate = true;
        }
    }
    else
    {
        const auto expression = namingSchemeToExpression (scheme);
        juce::Logger::writeToLog ("New Scheme:" + expression);
        NamingExpression evaluator;
        const auto evaluated = evaluator.evaluate (expression, metadata.get(), filenameLimit - suffix.length(), stripIllegals);
        if (evaluated.isNotEmpty() && evaluated != "_")
        {
            candidate = evaluated + suffix;
            haveCandidate = true;
        }
    }

    juce::String name;
    if (haveCandidate)
    {
        name = stripPercentage ? candidate.replaceCharacter ('%', ' ') : candidate;
        if ((bool) options.getProperty ("stripControl", true))
            name = stripControlCharacters (name);
        if (name.length() > 2)
            name = name.replaceCharacter (':', ' ');
        name = qlNamingKeepInFolder (name);
    }

    if (name.isEmpty())
    {
        // The source's own name, without its extension and channel suffix.
        const auto filename = metadata != nullptr ? metadata->getString ("Filename") : juce::String();
        name = extensionOf (filename).isNotEmpty() ? baseNameOf (filename) : filename;
        name = qlNamingKeepInFolder (name.replaceCharacter ('%', ' '));
        if (name.isEmpty())
            name = "defaultname";

        if (qlNamingEndsWith (name, ".L"))
            name = name.dropLastCharacters (2);
        else if (qlNamingEndsWith (name, ".M"))
            name = name.dropLastCharacters (2);
        else if (qlNamingEndsWith (name, ".A1"))
            name = name.dropLastCharacters (3);
        else if (cantarMode && qlNamingEndsWith (name, "_1"))
            name = name.dropLastCharacters (2);

        name = name.substring (0, juce::jmax (0, filenameLimit - suffix.length())) + suffix;
    }

    if (interleaved)
    {
        const auto lower = name.toLowerCase();
        if (cantarMode && lower.endsWith ("_1"))
            name = name.dropLastCharacters (2);
        else if (cantarMode && lower.endsWith ("_01"))
            name = name.dropLastCharacters (3);
        else if (lower.endsWith (".l") || lower.endsWith (".m"))
            name = name.dropLastCharacters (2);
        else if (lower.endsWith (".a1"))
            name = name.dropLastCharacters (3);
        else if (lower.endsWith ("."))
            name = name.dropLastCharacters (1);
    }

    const auto tag = qlNamingKeepInFolder (alteredTag);
    destinationBase = destinationFolder + "/" + (alteredPosition == 1 ? tag + name : name + tag);

    const auto path = destinationBase + channelSuffix + extension;
    juce::Logger::writeToLog ("Generated FilePath:" + path);
    return path;
}

juce::String QLFileConversion::channelNameForLayout (int channel, int count, const juce::String& layout) const
{
    const bool useMonoExtension = (bool) options.getProperty ("useMonoExtension", false);

    if (count == 1)
    {
        if (useMonoExtension)
            return ".M";
        if (monitorMatrix.isIdentity())
            return {};
    }

    if (! monitorMatrix.isIdentity())
    {
        const int leg = monitorMatrix.findLegForChannel (channel);
        if (leg >= 0)
            channel = leg;
    }

    auto names = layout;
    if (names.isEmpty())
    {
        if ((bool) options.getProperty ("useIXMLChannelNames", false) && metadata != nullptr
             && metadata->getString ("ixmlTrackLayout").isNotEmpty())
        {
            juce::StringArray tracks;
            tracks.addTokens (metadata->getString ("ixmlTrackLayout"), ",", "\"");
            if (juce::isPositiveAndBelow (channel, tracks.size()))
                return "." + tracks[channel].trim().unquoted();
        }
        names = metadata != nullptr ? metadata->getString ("ChannelLayout") : juce::String();
    }

    if (names.isNotEmpty())
    {
        const auto entries = juce::StringArray::fromTokens (names, "/", {});
        if (juce::isPositiveAndBelow (channel, entries.size()))
            return entries[channel].startsWith ("_") ? entries[channel] : "." + entries[channel];
    }

    static const char* const twoChannels[] = { nullptr, ".R", ".C" };
    static const char* const sixChannels[] = { ".L", ".C", ".R", ".Ls", ".Rs", ".Lf" };
    static const char* const fourChannels[] = { ".L", ".R", ".Ls", ".Rs" };
    static const char* const sevenChannels[] = { ".L", ".Lc", ".C", ".Rc", ".R", ".Ls", ".Rs", ".Lf" };

    if (count >= 8)
        return ".A" + juce::String (channel + 1);

    const auto pick = [this, channel] (const char* const* table, int size) -> juce::String
    {
        if (! juce::isPositiveAndBelow (channel, size) || table[channel] == nullptr)
            return channelSuffix;
        return table[channel];
    };

    switch (count)
    {
        case 1: case 2:         return pick (twoChannels, 3);
        case 3: case 5: case 6: return pick (sixChannels, 6);
        case 4:                 return pick (fourChannels, 4);
        case 7:                 return pick (sevenChannels, 8);
        default:                return channelSuffix;
    }
}

//==============================================================================
bool QLFileConversion::matchesEarlierTransfer (const juce::String& path)
{
    juce::Logger::writeToLog ("Checking for reuse");

    const auto fileRecord = QLAudioScanner (juce::File (path)).getMetadata();
    if (fileRecord == nullptr || metadata == nullptr)
        return false;

    const auto propsOf = [] (const QLCFDictionary& record, const char* emptyLog) -> juce::String
    {
        if (record.getValueType ("_vstProps") != QLCFDictionary::typeArray)
            return record.hasKey ("_vstProps") && ! record.isNull ("_vstProps") ? record.getString ("_vstProps") : juce::String();

        QLCFArray array ((CFArrayRef) record.getValue ("_vstProps"));
        if (array.count() == 0)
        {
            juce::Logger::writeToLog (emptyLog);
            return {};
        }
        QLCFDictionary holder;
        holder.setArray (array, "_vstProps");
        return holder.toXmlString ("props", false);
    };

    const auto fileProps = propsOf (*fileRecord, "FileProps have empty vstProps array");
    const auto wantedProps = propsOf (*metadata, "mdProps have empty vstProps array");
    const bool isSource = juce::File (path) == juce::File (sourcePath);

    if (fileProps == wantedProps)
        ;
    else if (wantedProps.isEmpty() && ! isSource)
        juce::Logger::writeToLog ("Pass DSPCheck");
    else
    {
        juce::Logger::writeToLog ("Reuse failed - vstProps not equal:" + path);
        return false;
    }

    const double filePitch = fileRecord->getDouble ("_XferPitch", 1.0);
    const double wantedPitch = metadata->getDouble ("_XferPitch", 0.0);
    juce::Logger::writeToLog ("Matched File Pitch:" + juce::String (filePitch) + " Transfer Pitch:" + juce::String (wantedPitch));

    const auto matrixText = [] (const QLCFDictionary& record)
    {
        QLMonitorMatrixSettings matrix;
        if (record.hasKey ("_monitormatrix") && ! record.isNull ("_monitormatrix"))
            matrix.fromXmlText (record.getString ("_monitormatrix"));
        return matrix.toXmlText();
    };

    if (fileRecord->getString ("_XferUmid") != metadata->getString ("_UMID"))
    {
        juce::Logger::writeToLog ("UMID mismatch - _XferUmid:" + fileRecord->getString ("_XferUmid") + " UMID:" + metadata->getString ("_UMID"));
        return false;
    }
    if (std::abs (fileRecord->getFloat ("_XferPitch", 0.0f) - metadata->getFloat ("_XferPitch", 0.0f)) > 0.001f)
    {
        juce::Logger::writeToLog ("Pitch mismatch");
        return false;
    }
    if (fileRecord->getInt ("_XferSumToMono", 0) != metadata->getInt ("_XferSumToMono", 0))
    {
        juce::Logger::writeToLog ("Sum to mono mismatch");
        return false;
    }
    if (fileRecord->getDouble ("SampleRate", 0.0) != (double) sampleRate)
    {
        juce::Logger::writeToLog ("SampleRate mismatch");
        return false;
    }
    if (fileRecord->getInt ("BitDepth", 0) != bitDepth)
    {
        juce::Logger::writeToLog ("BitDepth mismatch Target:" + juce::String (bitDepth) + " File:" + fileRecord->getString ("BitDepth"));
        return false;
    }
    if (matrixText (*fileRecord) != matrixText (*metadata))
    {
        juce::Logger::writeToLog ("Monitor Matrix mismatch");
        return false;
    }
    if (fileRecord->getString ("_XferSourceFilePath") != metadata->getString ("FilePath"))
    {
        juce::Logger::writeToLog ("_XferSourceFilePath mismatch");
        return false;
    }
    juce::Logger::writeToLog ("_XferSourceFilePath == QLMetadataNames::FilePath");

    const double fileRate = fileRecord->getDouble ("SampleRate", 0.0);

    if (fileRecord->getBool ("_XferSpotAsRegion", false) || fileRecord->getInt ("_XferSpotAsRegion", 0) == 1)
    {
        juce::Logger::writeToLog ("_XferSpotAsRegion = ON - Reuse = true");
        if (fileRate <= 0.0)
            return false;
        const double total = fileRecord->getDouble ("TotalFrames", 0.0);
        double out = metadata->getDouble ("OutPoint", 1.0);
        if (out == 0.0)
            out = 1.0;
        handleIn = metadata->getDouble ("InPoint", 0.0) * total / fileRate;
        handleOut = (1.0 - out) * total / fileRate;
        return true;
    }

    if (spotAsRegion)
        return false;

    // The handle test: how much of the earlier file lies before the wanted in point and after
    // the wanted out point. A record without a rate or pitch cannot be measured: no match.
    const double S = fileRate;
    const double P = fileRecord->getDouble ("_XferPitch", 0.0);
    if (S <= 0.0 || P == 0.0 || ! std::isfinite (S) || ! std::isfinite (P))
        return false;

    const auto F = (juce::int64) ((float) fileRecord->getDouble ("_XferTotalFrames", 0.0) * (float) fileRecord->getDouble ("_XferSRDiff", 0.0));
    const double wantedIn = metadata->getDouble ("InPoint", 0.0);
    double wantedOut = metadata->getDouble ("OutPoint", 0.0);
    if (wantedOut == 0.0)
        wantedOut = 1.0;
    const double fileIn = fileRecord->getDouble ("_XferInPoint", 0.0);
    double fileOut = fileRecord->getDouble ("_XferOutPoint", 0.0);
    if (fileOut == 0.0)
        fileOut = 1.0;

    const float inHandle = (float) (S * fileRecord->getDouble ("_XferHandleIn", 0.0) + (wantedIn - fileIn) * (double) F / P) / (float) S;
    const float outHandle = (float) (S * fileRecord->getDouble ("_XferHandleOut", 0.0) + (fileOut - wantedOut) * (double) F / P) / (float) S;

    if (inHandle >= 0.0f && outHandle >= 0.0f)
    {
        handleIn = inHandle;
        handleOut = outHandle;
        juce::Logger::writeToLog ("Handle Frames within Limits - Reuse = true");
        return true;
    }

    juce::Logger::writeToLog ("Handle Frames out of Limits - in:" + juce::String (inHandle) + " out:" + juce::String (outHandle));
    return false;
}

void QLFileConversion::canReuseExistingFile (int mode)
{
    const juce::ScopedLock sl (qlNamingDestinationLock());

    if (mode < uniqueName || mode > overwrite)
        jassertfalse;   // an unknown mode takes the next free name without reserving it

    // The record as the names are made from it now: the embedding edits the conversion's own
    // before a later name may be needed (takeNextFreeDestination).
    if (metadata != nullptr)
        namingRecord = boost::make_shared<QLCFDictionary> (*metadata);

    juce::String path;
    juce::StringArray outputs;
    for (int index = 0;; ++index)
    {
        path = generateDestinationPath (index);
        outputs = destinationOutputs (path);
        const juce::File file (path);
        destinationIndex = index;

        // A name another conversion has chosen and not yet written is taken in every mode.
        bool reserved = false;
        for (const auto& output : outputs)
            reserved = reserved || qlDestinationReserved (output);
        if (reserved)
            continue;

        // An old file or split set under the first name stays until the new one replaces it
        // whole (publishOutputs): a failed or cancelled overwrite leaves it as it was.
        if (mode == overwrite)
            break;

        if (! file.existsAsFile())
        {
            if (interleaved || filesToWrite <= 1)
                break;

            bool anyExists = false;
            for (const auto& output : outputs)
                anyExists = anyExists || juce::File (output).existsAsFile();
            if (! anyExists)
                break;
            continue;
        }

        if (mode == keepExisting || mode == updateMetadata)
        {
            destinationSatisfied = true;
            return;
        }
        if (mode == reuseIfIdentical && matchesEarlierTransfer (path))
        {
            destinationSatisfied = true;
            return;
        }
    }

    if ((mode == uniqueName || mode == overwrite) && ! path.endsWith ("memory"))
    {
        // Reserved in the process, not by an empty file: an empty file under the final name
        // looks like a result to everyone else, and a conversion that is killed leaves it so.
        juce::File (path).getParentDirectory().createDirectory();
        reserveDestinations (outputs);
    }
}

juce::StringArray QLFileConversion::destinationOutputs (const juce::String& path) const
{
    if (interleaved || filesToWrite <= 1)
        return juce::StringArray (path);
    juce::StringArray paths;
    for (int i = 0; i < filesToWrite; ++i)
        paths.add (destinationBase + channelNameForLayout (i, filesToWrite, {}) + extension);
    return paths;
}

void QLFileConversion::reserveDestinations (const juce::StringArray& outputs)
{
    for (const auto& output : outputs)
    {
        qlReservedDestinations().insert (output);
        reservedDestinations.add (output);
    }
}

juce::StringArray QLFileConversion::takeNextFreeDestination()
{
    const juce::ScopedLock sl (qlNamingDestinationLock());

    // Named as the choice at set-up named them: from the record as it was then, with the first
    // channel's suffix.
    channelSuffix = firstChannelSuffix;
    const auto current = metadata;
    if (namingRecord != nullptr)
        metadata = namingRecord;

    juce::StringArray free;
    try
    {
        for (int index = destinationIndex + 1; index < destinationIndex + 10000 && free.isEmpty(); ++index)
        {
            const auto outputs = destinationOutputs (generateDestinationPath (index));
            bool taken = false;
            for (const auto& output : outputs)
                taken = taken || qlDestinationReserved (output) || juce::File (output).exists();
            if (! taken)
            {
                destinationIndex = index;
                reserveDestinations (outputs);
                free = outputs;
            }
        }
    }
    catch (...)
    {
        metadata = current;
        throw;
    }
    metadata = current;
    return free;
}

void QLFileConversion::releaseReservations()
{
    if (reservedDestinations.isEmpty())
        return;
    const juce::ScopedLock sl (qlNamingDestinationLock());
    for (const auto& path : reservedDestinations)
        qlReservedDestinations().erase (path);
    reservedDestinations.clear();
}

int QLFileConversion::referenceOriginalFromMatrix (const juce::String& source, boost::shared_ptr<QLCFDictionary> record)
{
    metadata = record;
    lastError.clear();
    referenceOriginal = true;

    juce::StringArray candidates;
    {
        QLAudioScanner scanner { juce::File (source) };
        std::unique_ptr<MetadataIO> reader (scanner.openMetadataIODefault (true));
        if (reader != nullptr)
            candidates = reader->getSiblingPaths();
    }
    if (candidates.isEmpty())
        candidates.add (source);

    if (metadata != nullptr && metadata->hasKey ("_monitormatrix") && ! metadata->isNull ("_monitormatrix"))
    {
        QLMonitorMatrixSettings matrix;
        matrix.fromXmlText (metadata->getString ("_monitormatrix"));
        const int channels = metadata->getInt ("Channels", 0);
        const auto used = matrix.getUsedChannels (channels);

        if (! used.isZero())
        {
            juce::StringArray chosen;
            if (channels >= 2 && candidates.size() >= 2)
            {
                for (int i = 0; i < used.countNumberOfSetBits(); ++i)
                {
                    const int leg = matrix.findLegForChannel (i);
                    if (leg >= 0 && leg < candidates.size())
                        chosen.add (candidates[leg]);
                }
                juce::Logger::writeToLog ("Reference Original Files from MonitorMatrix: " + chosen.joinIntoString (","));
            }
            else
            {
                const int leg = matrix.findLegForChannel (0);
                jassert (leg >= 0);
                if (juce::isPositiveAndBelow (leg, candidates.size()))
                    chosen.add (candidates[leg]);
            }
            candidates = chosen;
        }
    }

    pitch = 1.0;
    handleIn = handleOut = 0.0;

    const double total = metadata != nullptr ? metadata->getDouble ("TotalFrames", 0.0) : 0.0;
    double rate = metadata != nullptr ? metadata->getDouble ("SampleRate", 0.0) : 0.0;
    if (rate <= 0.0)
        rate = 5000.0;
    sampleRate = (float) rate;

    if (metadata != nullptr && metadata->hasKey ("InPoint"))
    {
        const double in = juce::jmax (metadata->getDouble ("InPoint", 0.0), 0.0);
        metadata->setDouble (in, "_XferInPoint");
        handleIn = total * in;
    }
    if (metadata != nullptr && metadata->hasKey ("OutPoint"))
    {
        const double out = juce::jmin (metadata->getDouble ("OutPoint", 1.0), 1.0);
        metadata->setDouble (out, "_XferOutPoint");
        if (out > 0.0)
            handleOut = total - total * out;
    }

    handleIn /= rate;
    handleOut /= rate;
    transferredFiles = candidates;

    return (int) (total - (double) (juce::int64) (rate * handleOut) - (double) (juce::int64) (rate * handleIn));
}
