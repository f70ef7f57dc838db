// The rack controller's stored form: copying the rack into a state array, the last-state file,
// and reopening a rack from an array (both entry formats), a preset file or a preset.

#include "rack/controller/QLVSTHQController.h"

#include "app/preferences/QLApplication.h"
#include "foundation/formats/QLJuceXml.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/displays/QLDisplays.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/QLSaveFailureNotice.h"
#include "platform/files/RegularFileRead.h"
#include "platform/text/QLJSONReader.h"
#include "rack/controller/HQEffectHolder.h"
#include "rack/catalogue/QLPlugInDatabase.h"
#include "rack/editors/QLVSTPCWindow.h"
#include "rack/state/QLVSTPresetDB.h"
#include "rack/state/RackStatePlist.h"

#include <boost/make_shared.hpp>

namespace
{
// A rack of 24 plug-ins with their whole states: far above what one holds, far below memory.
constexpr juce::int64 maxRackStateFileBytes = 256 * 1024 * 1024;

const juce::Identifier recallBypassedKey ("bypassed"), recallNameKey ("name"), recallMonitorOnlyKey ("monitoronly");

juce::var recallFailure (const juce::String& name, int slot, const juce::String& error)
{
    auto* failure = new juce::DynamicObject();
    failure->setProperty ("name", name);
    failure->setProperty ("slot", slot);
    failure->setProperty ("error", error);
    juce::Logger::writeToLog (error);
    return juce::var (failure);
}

juce::String recallName (const juce::PluginDescription& description)
{
    return description.createIdentifierString() + ":" + description.fileOrIdentifier;
}

/** A description loaded from its XML text; false when the text does not parse or load. */
bool recallDescription (const juce::String& xmlText, juce::PluginDescription& description)
{
    auto xml = parseJuceXml (xmlText);
    return xml != nullptr && description.loadFromXml (*xml);
}

juce::String recallBoundsText (juce::Rectangle<int> bounds)
{
    return juce::String (bounds.getX()) + " " + juce::String (bounds.getY()) + " " + juce::String (bounds.getWidth()) + " "
         + juce::String (bounds.getHeight());
}

/** The first four bytes of the text as a big-endian number (zero bytes fill a shorter text). */
int recallFourCharacterId (const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    juce::uint32 id = 0;
    bool ended = false;
    for (int i = 0; i < 4; ++i)
    {
        ended = ended || bytes[i] == 0;
        id = (id << 8) | (ended ? 0u : (juce::uint32) (unsigned char) bytes[i]);
    }
    return (int) id;
}

juce::Rectangle<int> recallCentredOnDisplay (juce::Rectangle<int> bounds)
{
    const auto displays = QLDisplays::current();
    const auto* display = QLDisplays::findFor (displays, bounds.getPosition());
    if (display == nullptr || display->userArea.contains (bounds))
        return bounds;

    const auto area = display->userArea;
    return bounds.withPosition (area.getX() + area.getWidth() / 2 - bounds.getWidth() / 2,
                                area.getY() + area.getHeight() / 2 - bounds.getHeight() / 2);
}
}

//==============================================================================
juce::File QLVSTHQController::getLastStateFile()
{
    const auto support = QLApplication::getInstance()->getSupportFolder();
    jassert (support != juce::File());
    return support.getChildFile ("lastdspstate.plist");
}

boost::shared_ptr<QLCFArray> QLVSTHQController::copyRackState() const
{
    auto state = boost::make_shared<QLCFArray>();
    for (int i = 0; i < numSlots; ++i)
    {
        const auto& holder = slots[(size_t) i];
        if (holder == nullptr || holder->effect == nullptr || ! getSlotState)
            continue;

        if (auto entry = getSlotState (i))
        {
            if (holder->window != nullptr)
            {
                entry->setBool (holder->window->isVisible(), "visible");
                entry->setString (recallBoundsText (holder->window->getBounds()), "bounds");
            }
            state->append (*entry);
        }
    }
    return state;
}

void QLVSTHQController::saveLastState()
{
    const auto state = copyRackState();
    if (state == nullptr || state->count() == 0)
        return;

    const auto bytes = rackStatePlistBytes (*state);
    if (bytes.isEmpty())
        return;

    // Whole or not at all: the state the rack recalls next stays as it was when this one fails.
    static QLSaveFailureNotice failure { "The rack's last state" };
    failure.note (writeFileWhole (getLastStateFile(), [&bytes] (juce::OutputStream& out)
    {
        return out.write (bytes.getData(), bytes.getSize());
    }));
}

//==============================================================================
bool QLVSTHQController::resolveAgainstCatalogue (QLPlugInDatabase& catalogue, juce::PluginDescription& description) const
{
    // A stored state names the library to load; only libraries the scanner catalogued (out of
    // process) are opened, a moved one under its catalogued path.
    if (catalogue.isCataloguedPlugIn (description.fileOrIdentifier))
        return true;

    const auto relocated = catalogue.findPlugIn (description);
    if (relocated.fileOrIdentifier != description.fileOrIdentifier && catalogue.isCataloguedPlugIn (relocated.fileOrIdentifier))
    {
        description.fileOrIdentifier = relocated.fileOrIdentifier;
        return true;
    }

    const auto row = catalogue.findPlugInByIdentifier (description.uniqueId);
    const auto path = row.getProperty ("pluginpath", {}).toString();
    if (path.isNotEmpty() && catalogue.isCataloguedPlugIn (path))
    {
        description.fileOrIdentifier = path;
        return true;
    }
    return false;
}

juce::var QLVSTHQController::loadRackState (boost::shared_ptr<QLCFArray> state)
{
    juce::Array<juce::var> failures;

    if (state != nullptr)
    {
        closeAllPlugIns (true);
        QLPlugInDatabase catalogue;
        juce::Logger::writeToLog ("Opening Preset");

        for (int n = 0; n < state->count(); ++n)
        {
            auto value = state->getValueAt (n);
            if (value == nullptr || CFGetTypeID (value) != CFDictionaryGetTypeID())
                continue;

            auto copy = CFPropertyListCreateDeepCopy (nullptr, value, kCFPropertyListMutableContainersAndLeaves);
            QLCFDictionary entry ((CFDictionaryRef) copy);
            recallEntry (catalogue, entry, n, failures);
        }

        juce::Logger::writeToLog ("Finished opening preset");
    }

    emitRackChanged();
    return failures.isEmpty() ? juce::var() : juce::var (failures);
}

void QLVSTHQController::recallEntry (QLPlugInDatabase& catalogue, QLCFDictionary& entry, int index, juce::Array<juce::var>& failures)
{
    const bool oldFormat = ! entry.hasKey ("vstRackVersion") || entry.getString ("vstRackVersion") == "v4.1";
    if (oldFormat)
        recallOldEntry (catalogue, entry, index, failures);
    else
        recallCurrentEntry (catalogue, entry, index, failures);
}

void QLVSTHQController::recallOldEntry (QLPlugInDatabase& catalogue, QLCFDictionary& entry, int index, juce::Array<juce::var>& failures)
{
    juce::Logger::writeToLog ("old format preset");

    const int slot = entry.hasKey ("slotPosition") ? entry.getInt ("slotPosition")
                   : entry.hasKey ("slotnumber")   ? entry.getInt ("slotnumber") : index;
    bool bypassed = false, monitorOnly = false;
    if (entry.hasKey ("isBypassed"))
        bypassed = entry.getBool ("isBypassed");
    else if (entry.hasKey ("bypass_state"))
        bypassed = entry.getBool ("bypass_state");
    else
        monitorOnly = entry.getBool ("audition_mode");

    auto name = entry.getString ("ProductName");
    if (name.isEmpty())
        name = entry.getString ("finderName");
    const bool visible = entry.getBool ("visible", true);

    const auto uniqueText = entry.getString ("UniqueID");
    const int uniqueId = recallFourCharacterId (uniqueText);

    juce::String file;
    const auto row = catalogue.findPlugInByIdentifier (uniqueId);
    file = row.getProperty ("pluginpath", {}).toString();
    const bool fromCatalogue = file.isNotEmpty();
    if (file.isEmpty())
        file = entry.getString ("plugInPath");

    juce::PluginDescription description;
    if (file.isEmpty())
    {
        if (! recallDescription (entry.getString ("plugin_descriptor"), description))
            return;
    }

    // What a failure is reported under when no description was found yet.
    juce::PluginDescription named = description;
    if (file.isNotEmpty())
    {
        named.name = name;
        named.pluginFormatName = "VST";
        named.uniqueId = uniqueId;
        named.fileOrIdentifier = file;
    }

    if (slot < 0 || slot >= numSlots)
    {
        jassertfalse;
        failures.add (recallFailure (recallName (named), slot, "slot out of range"));
        return;
    }

    if (file.isNotEmpty())
    {
        jassert (uniqueText.isNotEmpty());

        // Listing a file loads it: a path from the entry must be the catalogue's first.
        if (! fromCatalogue && ! catalogue.isCataloguedPlugIn (file))
        {
            failures.add (recallFailure (recallName (named), slot, "unable to open plugin"));
            return;
        }

        juce::OwnedArray<juce::PluginDescription> found;
        if (auto* vst2 = getFormat ("VST"))
            vst2->findAllTypesForFile (found, file);
        if (found.isEmpty())
            juce::Logger::writeToLog ("No Plugin Matches found:" + file);

        for (auto* candidate : found)
            if (candidate->uniqueId == uniqueId)
            {
                description = *candidate;
                break;
            }
        if (description.fileOrIdentifier.isEmpty() && found.size() == 1)
            description = *found[0];
    }
    else if (! resolveAgainstCatalogue (catalogue, description))
    {
        failures.add (recallFailure (recallName (description), slot, "unable to open plugin"));
        return;
    }

    if (description.fileOrIdentifier.isEmpty() && description.name.isEmpty())
        return;

    const auto result = openPlugInInSlot (description, formatFor (description), slot, visible, false);
    if (result.failed())
    {
        failures.add (recallFailure (recallName (description), slot, result.getErrorMessage()));
        return;
    }

    juce::ValueTree tree ("rackrow");
    if (auto* holder = getHolder (slot))
    {
        tree = holder->pluginState;

        if (holder->window != nullptr)
        {
            auto bounds = holder->window->getBounds();
            if (entry.hasKey ("bounds"))
                bounds = juce::Rectangle<int>::fromString (entry.getString ("bounds"));
            else if (entry.hasKey ("plugInLeft"))
            {
                const int left = entry.getInt ("plugInLeft"), top = entry.getInt ("plugInTop");
                bounds = { left, top, entry.getInt ("plugInRight") - left, entry.getInt ("plugInBottom") - top };
            }
            holder->window->setBounds (recallCentredOnDisplay (bounds));
        }

        if (holder->effect != nullptr)
        {
            if (entry.hasKey ("VSTChunk"))
            {
                if (entry.getValueType ("VSTChunk") == QLCFDictionary::typeData)
                    if (auto chunk = entry.getData ("VSTChunk"); chunk != nullptr && chunk->getSize() > 0)
                        holder->effect->setVSTChunk (chunk->getData(), (int) chunk->getSize());
            }
            else if (entry.getValueType ("plugindata") == QLCFDictionary::typeData)
            {
                if (auto data = entry.getData ("plugindata"); data != nullptr && data->getSize() > 0)
                    holder->effect->setState (data->getData(), (int) data->getSize());
            }
        }
    }

    if (name.isEmpty())
        name = description.descriptiveName;
    tree.setProperty (recallBypassedKey, bypassed, nullptr);
    tree.setProperty (recallNameKey, name, nullptr);
    tree.setProperty (recallMonitorOnlyKey, monitorOnly, nullptr);
    rackRowChanged (name, bypassed, slot, tree);
}

void QLVSTHQController::recallCurrentEntry (QLPlugInDatabase& catalogue, QLCFDictionary& entry, int index, juce::Array<juce::var>& failures)
{
    juce::Logger::writeToLog ("new plugin format");

    const int slot = entry.hasKey ("slotnumber") ? entry.getInt ("slotnumber") : index;
    const bool bypassed = entry.getBool ("bypass_state");
    const bool monitorOnly = entry.getBool ("audition_mode");
    const auto bounds = juce::Rectangle<int>::fromString (entry.getString ("bounds"));
    const bool visible = entry.getBool ("visible");

    juce::PluginDescription description;
    juce::String name;
    std::unique_ptr<QLCFDictionary> plugData;
    if (entry.getValueType ("plug_data") == QLCFDictionary::typeDictionary)
        plugData.reset (new QLCFDictionary ((CFDictionaryRef) CFRetain (entry.getValue ("plug_data"))));

    if (plugData != nullptr)
    {
        name = plugData->getString ("name");
        const auto descriptor = plugData->getString ("plugin_descriptor");
        if (name.startsWith ("WaveShell"))
            if (auto xml = parseJuceXml (descriptor))
                if (const auto descriptive = xml->getStringAttribute ("descriptiveName"); descriptive.isNotEmpty())
                    name = descriptive;

        if (! recallDescription (descriptor, description))
            return;

        if (slot < 0 || slot >= numSlots)
        {
            jassertfalse;
            failures.add (recallFailure (recallName (description), slot, "slot out of range"));
            return;
        }

        const bool empty = description.fileOrIdentifier.isEmpty() && description.name.isEmpty();
        if (! empty)
        {
            juce::Result result = juce::Result::fail ("unable to open plugin");
            if (resolveAgainstCatalogue (catalogue, description))
                result = openPlugInInSlot (description, formatFor (description), slot, visible, false);

            juce::ValueTree tree ("rackrow");
            if (result.wasOk())
            {
                if (auto* holder = getHolder (slot))
                {
                    if (holder->window != nullptr)
                        holder->window->setBounds (bounds);
                    if (holder->effect != nullptr)
                    {
                        holder->effect->setOutputLayout (entry.getString ("outputChannelLayout"));
                        holder->effect->setInputLayout (entry.getString ("inputChannelLayout"));
                        if (plugData->getValueType ("plugindata") == QLCFDictionary::typeData)
                            if (auto data = plugData->getData ("plugindata"); data != nullptr && data->getSize() > 0)
                                holder->effect->setState (data->getData(), (int) data->getSize());
                    }
                    tree = holder->pluginState;
                }
            }
            else
            {
                failures.add (recallFailure (recallName (description), slot, result.getErrorMessage()));
            }

            if (description.pluginFormatName == "AudioUnit")
                name = "AU:" + name;
            tree.setProperty (recallBypassedKey, bypassed, nullptr);
            tree.setProperty (recallNameKey, name, nullptr);
            tree.setProperty (recallMonitorOnlyKey, monitorOnly, nullptr);
            rackRowChanged (name, bypassed, slot, tree);
        }
    }
    else if (slot < 0 || slot >= numSlots)
    {
        jassertfalse;
        failures.add (recallFailure (":", slot, "slot out of range"));
        return;
    }

    if (entry.hasKey ("midiLearn"))
    {
        const auto mappings = QLJSONReader::read (entry.getString ("midiLearn"), QLJSONReader::Escapes::frameworkWriter);
        if (mappings.isArray() && setMidiLearn)
        {
            Ptr self (this);
            juce::MessageManager::callAsync ([self, mappings, slot]
            {
                if (self->setMidiLearn)
                    self->setMidiLearn (mappings, slot);
            });
        }
    }
}

//==============================================================================
void QLVSTHQController::loadPresetFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return;

    juce::Logger::writeToLog ("Loading Preset File:" + file.getFullPathName());
    juce::MemoryBlock bytes;
    if (qlfiles::readStartFile (file, maxRackStateFileBytes, bytes) != qlfiles::ReadOutcome::read)
        return;

    if (auto state = rackStateFromPlist (bytes))
        loadRackState (state);
}

void QLVSTHQController::loadPresetByName (const juce::String& name)
{
    juce::Logger::writeToLog ("Loading Preset Name:" + name);
    loadRackState (presets->loadPresetByName (name));
}

juce::var QLVSTHQController::loadPresetById (int presetId)
{
    juce::Logger::writeToLog ("Loading Preset id:" + juce::String (presetId));
    return loadRackState (presets->loadPresetArrayById (presetId));
}

juce::Result QLVSTHQController::savePreset (int presetId)
{
    if (presetId <= 0)
    {
        jassertfalse;
        return juce::Result::fail ("no such preset");
    }

    const auto state = copyRackState();
    if (state == nullptr || state->count() == 0)
        return juce::Result::ok();

    const auto saved = presets->savePresetData (presetId, state);
    if (saved.failed())
        QLAlertPresenter::showMessage ("Write Error", saved.getErrorMessage());
    return saved;
}

juce::Result QLVSTHQController::openMatchingPlugIn (const juce::String& path, const juce::String& uniqueId, int slot,
                                                    bool showEditor, bool unify)
{
    juce::Logger::writeToLog ("Opening:" + path + " - " + uniqueId);
    int wanted = 0;
    if (uniqueId.isNotEmpty())
    {
        juce::Logger::writeToLog ("Plugin Unique ID:" + uniqueId);
        wanted = uniqueId.getIntValue();
    }

    if (! isSlot (slot))
        return juce::Result::fail ("unable to open plugin");
    closeSlot (slot, true);

    auto* format = getFormat (path.endsWithIgnoreCase ("vst3") ? "VST3" : "VST");
    juce::OwnedArray<juce::PluginDescription> found;
    if (format != nullptr)
        format->findAllTypesForFile (found, path);

    if (found.isEmpty())
    {
        juce::Logger::writeToLog ("No Matches");
        juce::Logger::writeToLog ("Failed to open plugin");
        return juce::Result::fail ("unable to open plugin");
    }

    juce::Logger::writeToLog ("Found matching plugins:" + juce::String (found.size()));
    int chosen = 0;
    if (wanted != 0)
        for (int i = 0; i < found.size(); ++i)
            if (found[i]->uniqueId == wanted)
            {
                chosen = i;
                break;
            }

    juce::Logger::writeToLog ("Unique ID Match:" + juce::String (chosen));
    return openPlugInInSlot (*found[chosen], format, slot, showEditor, unify);
}
