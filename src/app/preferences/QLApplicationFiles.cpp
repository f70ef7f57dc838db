#include "app/preferences/QLApplication.h"
#include "app/preferences/QLPreferenceTreeXml.h"
#include "app/preferences/QLPrivateFile.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/QLSaveFailureNotice.h"
#include "platform/files/RegularFileRead.h"
#include "platform/text/QLJSONReader.h"

#include "platform/system/QLSystemFolders.h"
#include "platform/xml/QLJuceXmlWalk.h"
#include "platform/xml/QLXmlSource.h"
#include "platform/volumes/QLFileTimes.h"

#include <algorithm>

#include <cinttypes>
#include <cstdlib>
#include <cstdio>
#include <sys/stat.h>

// The files the preferences model keeps beside the preferences file: facility preferences, the
// lookup scripts, key mappings, the application key and the plug-in chain snapshots.

namespace
{
// Signs the states stored before the key file existed; kept only so that they still verify.
const char* const qlAppBuiltInKey = "vantor";

void mergeFacilityTree (juce::ValueTree& target, const juce::ValueTree& facility)
{
    for (int i = 0; i < facility.getNumProperties(); ++i)
    {
        auto name = facility.getPropertyName (i);
        target.setProperty (name, facility[name], nullptr);
    }

    for (const auto& child : facility)
    {
        auto existing = target.getChildWithName (child.getType());

        if (existing.isValid())
        {
            existing.removeAllChildren (nullptr);

            for (int i = 0; i < child.getNumProperties(); ++i)
            {
                auto name = child.getPropertyName (i);
                existing.setProperty (name, child[name], nullptr);
            }

            for (const auto& grandChild : child)
                existing.appendChild (grandChild.createCopy(), nullptr);
        }
        else
        {
            target.appendChild (child.createCopy(), nullptr);
        }
    }
}

// A new key: 64 random bits as unsigned decimal, so nobody can work it out from the folder.
juce::String newApplicationKeyText()
{
    std::uint64_t value = 0;

    if (! QLSystemFolders::secureRandom64 (value))
        return {};

    char text[32];
    std::snprintf (text, sizeof (text), "%" PRIu64, value);
    return text;
}
}

juce::String QLApplication::getBuiltInApplicationKey()
{
    return qlAppBuiltInKey;
}

juce::StringArray QLApplication::getVerificationKeys() const
{
    juce::StringArray keys;

    for (auto& key : applicationKeys)
        keys.addIfNotAlreadyThere (key.toString());

    keys.addIfNotAlreadyThere (qlAppBuiltInKey);
    return keys;
}

void QLApplication::loadFacilityPreferences()
{
    auto file = QLSystemFolders::commonApplicationData().getChildFile ("Quillon").getChildFile ("facilityprefs.xml");

    if (! file.existsAsFile())
        file = supportFolder.getChildFile ("facilityprefs.xml");

    if (! file.existsAsFile())
        return;

    // The properties file reads the same text with the framework's reader below: only once the
    // walk has passed it (a regular file within the bound, whose text it walked), and only when
    // that reader has no complaint about it.
    const QLXmlSource source (file.getFullPathName());
    const auto refusal = jucePropertiesFileRefusal (file);
    if (refusal.isNotEmpty())
        QLXmlSource::logRefusal (refusal);

    juce::String text;
    const bool readable = refusal.isEmpty()
                          && qlfiles::readRegularText (file, qlfiles::maxSettingsFileBytes, text) == qlfiles::ReadOutcome::read;
    juce::XmlDocument document (text);
    if (! readable || document.getDocumentElement() == nullptr || document.getLastParseError().isNotEmpty())
    {
        juce::Logger::writeToLog ("Unable to parse facility prefs");
        return;
    }

    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.doNotSave = true;
    options.ignoreCaseOfKeyNames = false;
    juce::PropertiesFile facility (file, options);

    auto& values = facility.getAllProperties();

    for (int i = 0; i < values.size(); ++i)
    {
        auto key = values.getAllKeys()[i];

        if (key == "userPrefs")
        {
            setPreference ("userPrefs", values.getAllValues()[i]);
            continue;
        }

        for (auto* tree : { &valuePrefs, &extraPrefs, &colours, &v5Prefs, &hqprefs, &displayPrefs, &ferritePrefs })
        {
            if (key != tree->getType().toString() && ! (tree == &v5Prefs && key == "v5Prefs"))
                continue;

            if (auto xml = facility.getXmlValue (key))
            {
                auto facilityTree = QLPreferenceTreeXml::fromXml (*xml);

                if (facilityTree.isValid())
                    mergeFacilityTree (*tree, facilityTree);
            }
        }
    }
}

void QLApplication::installLookupScripts()
{
    auto scripts = supportFolder.getChildFile ("Scripts");
    scripts.createDirectory();

    auto shipped = getProgramFolder().getChildFile ("Resources").getChildFile ("QLScripts");

    // An existing copy is never replaced, so the user's edits survive updates. The shipped
    // script is read as every script is (a regular file within the bound), then written whole.
    for (auto* name : { "_facilitylookups.lua", "_vendorlookups.lua" })
    {
        juce::MemoryBlock script;
        const auto copy = scripts.getChildFile (name);
        if (copy.exists() || qlfiles::readStartFile (shipped.getChildFile (name), qlfiles::maxScriptFileBytes, script) != qlfiles::ReadOutcome::read)
            continue;
        if (const auto written = writeFileWhole (copy, [&script] (juce::OutputStream& out) { return out.write (script.getData(), script.getSize()); });
            written.failed())
            juce::Logger::writeToLog ("Unable to install " + copy.getFullPathName() + ": " + written.getErrorMessage());
    }
}

void QLApplication::saveKeyMappings (const juce::XmlElement* mappings)
{
    if (mappings == nullptr)
        return;

    setXmlPreference ("keymappings", mappings);

    // Written whole over the old file, which stays as it was when anything fails: a kill or a
    // full disk never leaves the folder without its key commands.
    const auto saved = writeFileWhole (supportFolder.getChildFile ("keymappings.xml"), [mappings] (juce::OutputStream& out)
    {
        mappings->writeTo (out);
        return true;
    });
    // The backup an earlier version wrote first and moved over the file is of no more use.
    if (keyMappingsFailure.note (saved))
        supportFolder.getChildFile ("keymappingsbu.xml").deleteFile();
}

std::unique_ptr<juce::XmlElement> QLApplication::loadKeyMappings() const
{
    auto file = supportFolder.getChildFile ("keymappings.xml");

    if (file.existsAsFile())
        if (auto xml = parseWalkedJuceXml (file))
            return xml;

    return getXmlPreference ("keymappings");
}

void QLApplication::loadApplicationKey()
{
    auto file = supportFolder.getChildFile (".keyfile");

    if (! file.existsAsFile())
    {
        auto key = newApplicationKeyText();

        if (key.isNotEmpty())
        {
            juce::DynamicObject::Ptr object (new juce::DynamicObject());
            object->setProperty ("key", key);

            // Readable by its owner only: the key signs the stored plug-in and sampler states.
            const auto written = QLPrivateFile::writePrivateFile (file, juce::JSON::toString (juce::var (object.get()), false));
            if (written.failed())
                juce::Logger::writeToLog (written.getErrorMessage());
        }
    }

    juce::String text;
    const auto keyRead = qlfiles::readRegularText (file, qlfiles::maxSettingsFileBytes, text);
    if (keyRead != qlfiles::ReadOutcome::read && keyRead != qlfiles::ReadOutcome::missing)
        juce::Logger::writeToLog ("Key file not read: " + file.getFullPathName() + " " + qlfiles::describe (keyRead, qlfiles::maxSettingsFileBytes));
    juce::var parsed;

    if (text.isNotEmpty() && QLJSONReader::read (text, parsed).wasOk() && parsed.isObject())
    {
        auto key = parsed.getProperty ("key", {});

        if (auto* keys = key.getArray())
        {
            for (auto& each : *keys)
                applicationKeys.add (each);

            if (! keys->isEmpty())
                applicationKey = keys->getFirst().toString();
        }
        else
        {
            applicationKey = key.toString();
            applicationKeys.add (key);
        }
    }

    if (applicationKeys.isEmpty())
    {
        // The built-in key is known to everyone; with no key file of its own the program signs
        // with a key of this run alone, and the built-in one only verifies older states.
        auto runKey = newApplicationKeyText();

        if (runKey.isNotEmpty())
            applicationKey = runKey;

        juce::Logger::writeToLog ("No readable key file; states are signed with a key of this run");
    }
}

juce::String QLApplication::dspStateFileName (const juce::Time& time)
{
    auto seconds = time.getSeconds() + time.getMilliseconds() / 1000.0;
    char stamp[64];
    std::snprintf (stamp, sizeof (stamp), "%04d%02d%02dT%02d%02d%06.03f", time.getYear(), time.getMonth() + 1,
                   time.getDayOfMonth(), time.getHours(), time.getMinutes(), seconds);

    auto offset = time.getUTCOffsetSeconds();
    juce::String zone ("Z");

    if (offset != 0)
    {
        auto magnitude = std::abs (offset) / 60;
        char text[16];
        std::snprintf (text, sizeof (text), "%c%02d%02d", offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
        zone = text;
    }

    return juce::String (stamp) + zone + ".xml";
}

void QLApplication::saveDSPState (const juce::ValueTree& state)
{
    if (! state.isValid())
        return;

    auto folder = supportFolder.getChildFile ("DSP_STATE");
    folder.createDirectory();

    // Birth times to the millisecond: several snapshots are often written within one second.
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*");
    std::stable_sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
                      { return QLFileTimes::creationTimeMs (a.getFullPathName().toStdString())
                               < QLFileTimes::creationTimeMs (b.getFullPathName().toStdString()); });

    while (files.size() > 3)
    {
        files.getFirst().deleteFile();
        files.remove (0);
    }

    auto target = folder.getChildFile (dspStateFileName (juce::Time::getCurrentTime()));

    if (auto xml = state.createXml())
    {
        juce::XmlElement::TextFormat format;
        format.lineWrapLength = 60;
        format.newLineChars = "\r\n";
        // A snapshot only: nothing reads it back, so a failed one is logged and not shown.
        const auto written = writeFileWhole (target, [&xml, &format] (juce::OutputStream& out)
        {
            xml->writeTo (out, format);
            return true;
        });
        if (written.failed())
            juce::Logger::writeToLog (written.getErrorMessage());
    }
}
