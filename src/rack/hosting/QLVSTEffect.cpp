/*
 * Wraps one hosted plug-in instance: it chooses the bus layouts, runs the audio, names the
 * channels and saves or restores the state. The constructor finds out which channel counts the
 * main buses take and records their layouts, which the layout setters later look up. A layout
 * configured as text takes precedence over a plain channel count until it is cleared. Audio passes
 * through process between prepare and unprepare, and the prepared flag pairs prepareToPlay with
 * releaseResources. An effect made from a null instance stays usable as an empty one, with queries
 * giving empty or zero results.
 */
#include "rack/hosting/QLVSTEffect.h"

#include "QLVST2Host.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/text/QLUTF8Text.h"

#include <boost/make_shared.hpp>

namespace
{
// The highest channel count the constructor asks a bus about. Larger counts get no entry in the
// layout maps, and layoutForCount then falls back to the framework's canonical set.
constexpr int qlMaxLayoutChannels = 36;

juce::String qlBusLayoutText (juce::AudioProcessor::Bus* bus)
{
    return bus != nullptr ? bus->getCurrentLayout().getSpeakerArrangementAsString() : juce::String();
}

// Splits at any of the separator characters, keeps quoted parts whole and drops empty pieces, so
// "L//R" split at "/" gives L and R.
juce::StringArray qlSplitNames (const juce::String& text, const char* separators)
{
    juce::StringArray names;
    names.addTokens (text, separators, "\"");
    names.removeEmptyStrings();
    return names;
}

/** The discrete forms a VST 2 plug-in reports for surround outputs, and the names they stand for. */
struct QLDiscreteArrangement { const char* reported; const char* named; };
constexpr QLDiscreteArrangement qlDiscreteArrangements[] = {
    { "M/M/M/M/M/M/M/M/M", "L/R/C/LFE/Ls/Rs/Lsr/Rsr/Lss/Rss" },
    { "M/M/M/M/M/M",       "L/R/C/LFE/Ls/Rs" },
    { "M/M/M/M/M/M/M/M",   "L/R/C/Ls/Rs/Lsr/Rsr/Lss/Rss" },
};

/** A fixed-count product: its maxima and the counts its buses are set to. */
struct QLFixedCountProduct { const char* name; bool byDescriptiveName; bool vst2Only; int maxIn, maxOut, setIn, setOut; };
// The constructor compares each row with the descriptive name or the plain name, as
// byDescriptiveName says, and takes the first match. A row marked vst2Only is passed over for
// other formats, so the same product as a VST 3 goes through the normal probing.
constexpr QLFixedCountProduct qlFixedCountProducts[] = {
    { "TDR Nova GE",      true,  false, 2, 2, 2, 2 },
    { "SpectrumAnalyzer", true,  false, 2, 2, 2, 2 },
    { "SurroundZone2",    false, true,  8, 8, 8, 8 },
    { "Evo Channel",      false, true,  8, 8, 8, 8 },
    { "anymix Pro",       false, false, 2, 8, 8, 8 },
};
}

QLVSTEffect::QLVSTEffect (boost::shared_ptr<juce::AudioPluginInstance> plugIn, Handed handed) : instance (std::move (plugIn))
{
    if (instance == nullptr)
        return;

    description = instance->getPluginDescription();
    // The layouts are chosen with the plug-in off. A VST 2 plug-in is told to switch off by
    // every release, also when it was never on, which plug-ins do not expect (some assert).
    if (handed == Handed::prepared)
        instance->releaseResources();
    // Takes away a play head the instance may have been handed over with; process sets the
    // caller's own with each block.
    instance->setPlayHead (nullptr);
    instance->enableAllBuses();

    juce::Logger::writeToLog (description.descriptiveName);
    juce::Logger::writeToLog (juce::String::formatted ("Plugin Reported Input Channels:%i Output Channels:%i",
                                                       description.numInputChannels, description.numOutputChannels));

    // A match leaves the constructor before any layout is probed and before prepareToPlay. Nothing
    // is recorded in the layout maps, so setChannelCounts works with the canonical sets for the
    // counts in the row, and the plug-in is first switched on by prepare.
    for (const auto& product : qlFixedCountProducts)
    {
        const auto& name = product.byDescriptiveName ? description.descriptiveName : description.name;
        if (name != product.name || (product.vst2Only && description.pluginFormatName != "VST"))
            continue;
        maxInputChannels = product.maxIn;
        maxOutputChannels = product.maxOut;
        setChannelCounts (product.setIn, product.setOut);
        return;
    }

    for (const bool isInput : { true, false })
        for (int i = 0; i < instance->getBusCount (isInput); ++i)
            if (auto* bus = instance->getBus (isInput, i))
                juce::Logger::writeToLog (juce::String (isInput ? "Input Bus:" : "Output Bus:") + juce::String (i) + " Bus name:"
                                          + bus->getName() + "- Number of Channels:" + juce::String (bus->getNumberOfChannels())
                                          + " Layout:" + qlBusLayoutText (bus));

    // Only bus 0 of each direction is probed; side chains and further outputs are logged above but
    // take no part in the maxima.
    for (const bool isInput : { true, false })
    {
        juce::Logger::writeToLog (isInput ? "Inputs" : "Outputs");
        auto* bus = instance->getBus (isInput, 0);
        if (bus == nullptr)
            continue;
        auto& layouts = isInput ? inputLayouts : outputLayouts;
        auto& maximum = isInput ? maxInputChannels : maxOutputChannels;
        // Counts rise, so the last supported one remains as the maximum. A bus that takes 1, 2 and
        // 6 channels ends with a maximum of 6 and three recorded layouts.
        for (int c = 1; c <= qlMaxLayoutChannels; ++c)
        {
            const auto layout = bus->supportedLayoutWithChannels (c);
            if (layout.isDisabled())
                continue;
            maximum = c;
            layouts[c] = layout.getSpeakerArrangementAsString();
            juce::Logger::writeToLog (juce::String (c) + " " + layout.getDescription() + " - " + layouts[c]
                                      + (layout.isDiscreteLayout() ? " DISCRETE" : " NOT DISCRETE"));
        }
    }

    juce::Logger::writeToLog (juce::String::formatted ("Max - Input Channels:%d output Channels:%d", maxInputChannels, maxOutputChannels));
    setChannelCounts (maxInputChannels, maxOutputChannels);
    juce::Logger::writeToLog (juce::String::formatted ("Latency:%d", instance->getLatencySamples()));

    // Switches the plug-in on with the provisional creation rate and block size; prepare repeats
    // this with the real values. Setting the flag makes sure that unprepare or the destructor
    // releases it.
    instance->prepareToPlay (creationSampleRate, creationBlockSize);
    prepared = true;
}

QLVSTEffect::~QLVSTEffect()
{
    // The framework closes a VST 2 plug-in without switching it off first.
    if (instance != nullptr && prepared)
        instance->releaseResources();
    // Clears the play head before the reference is dropped, so the plug-in keeps no pointer to it.
    // The instance is shared: resetting it closes the plug-in only when nobody else holds it.
    if (instance != nullptr)
        instance->setPlayHead (nullptr);
    juce::Logger::writeToLog ("~QLVSTEffect " + description.name);
    instance.reset();
}

// Asks the plug-in anew, whereas the description member keeps what was reported at construction.
// The two can differ if the plug-in changes what it reports.
juce::PluginDescription QLVSTEffect::freshDescription() const
{
    juce::PluginDescription fresh;
    if (instance != nullptr)
        instance->fillInPluginDescription (fresh);
    return fresh;
}

juce::String QLVSTEffect::getName() const             { return instance != nullptr ? description.name : juce::String(); }
juce::String QLVSTEffect::getDescriptiveName() const  { return instance != nullptr ? description.descriptiveName : juce::String(); }
juce::String QLVSTEffect::getFormatName() const       { return instance != nullptr ? freshDescription().pluginFormatName : juce::String(); }

// Gives plug-ins from one WaveShell file separate identifiers by putting the descriptive name in
// place of the shell's. The search for the dash starts 11 characters after the start of
// "WaveShell", which passes over a dash right after a one-digit number. With the descriptive name
// "Q", "VST-WaveShell1-x-1a" has its shell at 4, searches from 15, finds the dash at 16 and
// becomes "VST-Q-1a".
juce::String QLVSTEffect::getImageIdentifier() const
{
    if (instance == nullptr)
        return {};
    const auto identifier = description.createIdentifierString();
    const int shell = identifier.indexOf ("WaveShell");
    if (shell < 0)
        return identifier;
    const int dash = identifier.indexOf (shell + 11, "-");
    if (dash < 0)
        return identifier;
    return identifier.substring (0, shell) + description.descriptiveName + identifier.substring (dash);
}

// Packs the current description as XML text and the plug-in's state as binary data into one tree.
// Without an instance the tree has its type but no properties.
juce::ValueTree QLVSTEffect::getPluginDescription() const
{
    juce::ValueTree tree ("plugin");
    if (instance == nullptr)
        return tree;
    if (auto xml = freshDescription().createXml())
        tree.setProperty ("desc", xml->toString(), nullptr);
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    tree.setProperty ("data", juce::var (state), nullptr);
    return tree;
}

//==============================================================================
juce::AudioChannelSet QLVSTEffect::layoutForCount (const std::map<int, juce::String>& layouts, int count) const
{
    // The layout the plug-in itself reported for this count goes before the canonical one, since a
    // bus may take six channels in another arrangement than the canonical 5.1.
    const auto stored = layouts.find (count);
    if (stored != layouts.end())
        return juce::AudioChannelSet::fromAbbreviatedString (stored->second);
    return juce::AudioChannelSet::canonicalChannelSet (count);
}

void QLVSTEffect::setChannelCounts (int inputs, int outputs)
{
    // Goes up with each call, also when nothing changes in the end, so a new number says that the
    // layout may have changed, not that it has.
    ++layoutVersion;
    // Zero or less asks for the widest layout found, not for no channels.
    if (inputs <= 0)
        inputs = maxInputChannels;
    if (outputs <= 0)
        outputs = maxOutputChannels;
    if (instance == nullptr)
        return;

    juce::AudioChannelSet inputLayout;
    auto* inputBus = instance->getBus (true, 0);
    // A configured text overrides the requested count: with a six-speaker text set, a call for 2
    // inputs still gives 6, and currentInputChannels follows the layout rather than the argument.
    if (configuredInputLayout.isNotEmpty())
        inputLayout = juce::AudioChannelSet::fromAbbreviatedString (configuredInputLayout);
    else if (inputBus != nullptr && inputs > 0 && inputBus->isNumberOfChannelsSupported (inputs))
        inputLayout = layoutForCount (inputLayouts, inputs);
    else
        juce::Logger::writeToLog ("Input Channel count not supported on this bus." + juce::String (inputs));

    // An empty set means that no layout was found for the request; the bus and the remembered
    // count then stay as they were.
    if (inputLayout.size() > 0 && inputBus != nullptr)
    {
        const bool set = inputBus->setCurrentLayout (inputLayout);
        jassert (set);
        juce::ignoreUnused (set);
        currentInputChannels = inputLayout.size();
    }

    juce::AudioChannelSet outputLayout;
    auto* outputBus = instance->getBus (false, 0);
    if (configuredOutputLayout.isNotEmpty())
    {
        outputLayout = juce::AudioChannelSet::fromAbbreviatedString (configuredOutputLayout);
        jassert (outputLayout.getSpeakerArrangementAsString() == configuredOutputLayout);
        jassert (outputBus != nullptr && outputBus->isNumberOfChannelsSupported (outputLayout.size()));
    }
    else if (outputBus != nullptr && outputs > 0 && outputBus->isNumberOfChannelsSupported (outputs))
    {
        outputLayout = layoutForCount (outputLayouts, outputs);
    }

    if (outputLayout.size() > 0 && outputBus != nullptr)
    {
        const bool set = outputBus->setCurrentLayout (outputLayout);
        jassert (set);
        juce::ignoreUnused (set);
        currentOutputChannels = outputLayout.size();
    }
}

void QLVSTEffect::setInputLayout (const juce::String& layoutText)
{
    ++layoutVersion;
    // Cleared before the attempt, so that after a refusal getInputLayoutString reports what the
    // bus really has. An empty text picks the layout for the maximum count and leaves the
    // configured text empty, which lets setChannelCounts go by counts again.
    configuredInputLayout.clear();
    if (instance == nullptr)
        return;

    const auto layout = layoutText.isNotEmpty() ? juce::AudioChannelSet::fromAbbreviatedString (layoutText)
                                                : layoutForCount (inputLayouts, maxInputChannels);
    currentInputChannels = layout.size();
    auto* bus = instance->getBus (true, 0);
    jassert (bus != nullptr && bus->isNumberOfChannelsSupported (layout.size()));

    if (bus != nullptr && bus->setCurrentLayout (layout))
    {
        configuredInputLayout = layoutText;
        juce::Logger::writeToLog ("Current Input Layout:" + layoutText);
    }
    else
    {
        juce::Logger::writeToLog ("Unable to set current channels:" + layoutText);
    }
}

void QLVSTEffect::setOutputLayout (const juce::String& layoutText)
{
    ++layoutVersion;
    // The same order as in setInputLayout: the text is stored again only once the output bus has
    // accepted the layout.
    configuredOutputLayout.clear();
    if (instance == nullptr)
        return;

    const auto layout = layoutText.isNotEmpty() ? juce::AudioChannelSet::fromAbbreviatedString (layoutText)
                                                : layoutForCount (outputLayouts, maxOutputChannels);
    currentOutputChannels = layout.size();
    auto* bus = instance->getBus (false, 0);
    jassert (bus != nullptr && bus->isNumberOfChannelsSupported (layout.size()));

    if (bus != nullptr && bus->setCurrentLayout (layout))
    {
        configuredOutputLayout = layoutText;
        juce::Logger::writeToLog ("Current Output Layout:" + layoutText + " - " + layout.getDescription());
    }
}

juce::String QLVSTEffect::getInputLayoutString() const
{
    if (configuredInputLayout.isNotEmpty())
        return configuredInputLayout;
    return instance != nullptr ? qlBusLayoutText (instance->getBus (true, 0)) : juce::String();
}

juce::String QLVSTEffect::getOutputLayoutString() const
{
    if (configuredOutputLayout.isNotEmpty())
        return configuredOutputLayout;
    return instance != nullptr ? qlBusLayoutText (instance->getBus (false, 0)) : juce::String();
}

// Names read from a VST 2 arrangement come first. Otherwise the layout text is split at spaces, so
// "L R" gives two names; a missing bus gives none.
juce::StringArray QLVSTEffect::getInputChannelNames() const
{
    if (! inputChannelNames.isEmpty())
        return inputChannelNames;
    return qlSplitNames (getInputLayoutString(), " ");
}

juce::StringArray QLVSTEffect::getOutputChannelNames() const
{
    if (! outputChannelNames.isEmpty())
        return outputChannelNames;
    return qlSplitNames (getOutputLayoutString(), " ");
}

int QLVSTEffect::getInputChannelCount() const
{
    if (instance == nullptr)
        return 0;
    // Zero stands for a count not chosen yet, in which case the bus is asked.
    if (currentInputChannels != 0)
        return currentInputChannels;
    auto* bus = instance->getBus (true, 0);
    return bus != nullptr ? bus->getNumberOfChannels() : 0;
}

int QLVSTEffect::getOutputChannelCount() const
{
    if (instance == nullptr)
        return 0;
    if (currentOutputChannels != 0)
        return currentOutputChannels;
    auto* bus = instance->getBus (false, 0);
    return bus != nullptr ? bus->getNumberOfChannels() : 0;
}

// Takes the largest of the main buses and the totals over all buses. A stereo effect with a stereo
// side chain has 2 channels on its main buses but 4 inputs in total, so the result is 4. The
// framework hands inputs and outputs over in one buffer, which needs room for the larger total.
int QLVSTEffect::getMaxChannelCount() const
{
    if (instance == nullptr)
        return 0;
    auto* in = instance->getBus (true, 0);
    auto* out = instance->getBus (false, 0);
    return juce::jmax (in != nullptr ? in->getNumberOfChannels() : 0, out != nullptr ? out->getNumberOfChannels() : 0,
                       instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
}

//==============================================================================
juce::String QLVSTEffect::speakerArrangementText (const int* speakerTypes, int numSpeakers)
{
    // The position in the table is the speaker type code, so the order must not change: the types
    // 1 and 2 give "L/R".
    static const char* const names[] = { "M", "L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc", "S", "Lss", "Rss" };
    juce::String text;
    for (int i = 0; i < numSpeakers; ++i)
    {
        if (i > 0)
            text << "/";
        const int code = speakerTypes[i];
        if (code >= 0 && code < (int) juce::numElementsInArray (names))
            text << names[code];
        else
            jassertfalse;   // a speaker type this host does not name
    }
    return text;
}

// Fills the channel names from the arrangement the VST 2 plug-in reports. Without a handle the
// former names stay; with any other result than a reported one, the names are split again from the
// arrangement texts already held.
void QLVSTEffect::readVST2Arrangements()
{
    juce::Array<int> inputTypes, outputTypes;
    const auto result = qlvst2::getSpeakerArrangements (*instance, inputTypes, outputTypes);
    if (result == qlvst2::ArrangementResult::noHandle)
    {
        jassertfalse;
        return;
    }

    if (result == qlvst2::ArrangementResult::reported)
    {
        vst2InputArrangement = speakerArrangementText (inputTypes.getRawDataPointer(), inputTypes.size());
        vst2OutputArrangement = speakerArrangementText (outputTypes.getRawDataPointer(), outputTypes.size());
        // The whole output text has to match. Six times M becomes "L/R/C/LFE/Ls/Rs", and the
        // inputs then take the same names, whatever was reported for them.
        for (const auto& form : qlDiscreteArrangements)
            if (vst2OutputArrangement == form.reported)
            {
                vst2InputArrangement = vst2OutputArrangement = form.named;
                break;
            }
    }

    inputChannelNames = qlSplitNames (vst2InputArrangement, "/");
    outputChannelNames = qlSplitNames (vst2OutputArrangement, "/");
}

void QLVSTEffect::prepare()
{
    ++layoutVersion;
    if (instance == nullptr)
        return;

    if (freshDescription().pluginFormatName == "VST")
        readVST2Arrangements();

    // Precision, rate and block size are set before prepareToPlay, so a plug-in that asks for them
    // during that call sees the new values. Suspension is lifted last, because process starts
    // passing blocks on as soon as it is gone.
    instance->setProcessingPrecision (juce::AudioProcessor::singlePrecision);
    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    prepared = true;
    instance->suspendProcessing (false);
}

void QLVSTEffect::unprepare()
{
    if (instance == nullptr)
        return;
    // The flag keeps a second unprepare, or the destructor after this one, from switching the
    // plug-in off again.
    if (prepared)
        instance->releaseResources();
    prepared = false;
    instance->setPlayHead (nullptr);
    instance->suspendProcessing (true);
}

void QLVSTEffect::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, juce::AudioPlayHead* playHead)
{
    // A suspended or empty effect leaves the buffer untouched, so the sound passes unprocessed.
    // unprepare suspends the plug-in and prepare lets it run again.
    if (instance == nullptr || instance->isSuspended())
        return;
    jassert (buffer.getNumChannels() > 0);
    instance->setPlayHead (playHead);
    instance->processBlock (buffer, midi);
}

void QLVSTEffect::setNonRealtime (bool isNonRealtime)
{
    if (instance != nullptr)
        instance->setNonRealtime (isNonRealtime);
}

int QLVSTEffect::getLatencySamples() const
{
    return instance != nullptr ? instance->getLatencySamples() : 0;
}

//==============================================================================
boost::shared_ptr<QLCFDictionary> QLVSTEffect::getStateDictionary() const
{
    auto state = boost::make_shared<QLCFDictionary>();
    if (instance == nullptr)
        return state;

    // Asked once and used for the whole plug_data part, so its identifier, format, name and XML
    // agree with each other. The outer entries use the description kept from construction.
    const auto fresh = freshDescription();
    juce::MemoryBlock block;
    instance->getStateInformation (block);

    QLCFDictionary plugData;
    plugData.setData (block, "plugindata");
    plugData.setString (fresh.createIdentifierString(), "plugin_ident");
    plugData.setString ("pc", "platform");
    plugData.setString (fresh.pluginFormatName, "plugintype");
    plugData.setString (fresh.name, "name");
    if (auto xml = fresh.createXml())
        plugData.setString (xml->toString(), "plugin_descriptor");
    state->setDictionary (plugData, "plug_data");

    state->setString (configuredInputLayout, "inputChannelLayout");
    state->setString (configuredOutputLayout, "outputChannelLayout");
    state->setString (description.name, "ProductName");
    state->setString (description.manufacturerName, "VendorName");

    // The 32-bit id as four characters, most significant byte first; a zero byte ends it. A VST 2
    // id is four printable characters; JUCE gives a VST 3 plug-in a hash of its class id instead,
    // whose bytes are seldom UTF-8, so those are read one character per byte.
    const auto id = (juce::uint32) description.uniqueId;
    // For example, 0x54455354 gives "TEST", while 0x41420043 gives "AB", because strlen stops at
    // the zero in the third byte.
    char idBytes[5] = { (char) (id >> 24), (char) (id >> 16), (char) (id >> 8), (char) id, 0 };
    const auto idLength = (int) std::strlen (idBytes);
    juce::String idText;
    // In the fallback the cast to uint8 matters where char is signed: byte 0xC3 becomes character
    // 195 and not a negative value widened to a huge one.
    if (QLUTF8Text::isValid (idBytes, idLength))
        idText = QLUTF8Text::toString (idBytes, idLength);
    else
        for (int i = 0; i < idLength; ++i)
            idText += juce::String::charToString ((juce::juce_wchar) (juce::uint8) idBytes[i]);
    state->setString (idText, "UniqueID");

    state->setString (description.fileOrIdentifier, "plugInPath");
    state->setString ("v5", "vstRackVersion");
    state->setBool (true, "isMachO");
    state->setInt (instance->getCurrentProgram(), "currentProgramNumber");
    state->setBool (description.hasSharedContainer, "isShell");

    if (fresh.pluginFormatName == "VST")
    {
        // The chunk is an extra beside plugindata, and its key is absent when the plug-in gives
        // none.
        juce::MemoryBlock chunk;
        if (qlvst2::getBankChunk (*instance, chunk))
            state->setData (chunk, "VSTChunk");
    }

    const auto& parameters = instance->getParameters();
    // Plug-ins from a shared container are saved without a parameter list, as are those with no
    // parameters; ParamArray is then missing rather than empty.
    if (! description.hasSharedContainer && ! parameters.isEmpty())
    {
        QLCFArray parameterArray;
        for (auto* parameter : parameters)
        {
            QLCFDictionary entry;
            const float value = parameter->getValue();
            // A NaN or infinite value is written as null. The entry itself stays, so positions in
            // the array still match the parameter indices.
            if (std::isfinite (value))
                entry.setFloat (value, "ParamValue");
            else
                entry.setNull ("ParamValue");
            entry.setString (parameter->getName (1024), "ParamName");
            entry.setString (parameter->getCurrentValueAsText(), "ParamDisplay");
            entry.setString (parameter->getLabel(), "ParamLabel");
            parameterArray.append (entry);
        }
        state->setArray (parameterArray, "ParamArray");
    }
    return state;
}

// Takes the block that getStateInformation produced, as saved under plugindata. Null or empty data
// is ignored, so the plug-in keeps its present state.
void QLVSTEffect::setState (const void* data, int sizeInBytes)
{
    jassert (instance != nullptr);
    if (instance != nullptr && data != nullptr && sizeInBytes > 0)
        instance->setStateInformation (data, sizeInBytes);
}

// The counterpart of the VSTChunk entry, for VST 2 plug-ins only; setState takes the framework's
// own block instead.
void QLVSTEffect::setVSTChunk (const void* data, int sizeInBytes)
{
    if (instance == nullptr)
        return;
    jassert (getFormatName() == "VST");
    if (data != nullptr && sizeInBytes > 0)
        qlvst2::setBankChunk (*instance, data, sizeInBytes);
}

int QLVSTEffect::getNumPrograms() const  { return instance != nullptr ? instance->getNumPrograms() : 0; }

juce::String QLVSTEffect::getProgramName (int index) const
{
    return instance != nullptr ? instance->getProgramName (index) : juce::String();
}

void QLVSTEffect::setCurrentProgram (int index)
{
    if (instance != nullptr)
        instance->setCurrentProgram (index);
}

int QLVSTEffect::getNumParameters() const  { return instance != nullptr ? instance->getParameters().size() : 0; }

juce::String QLVSTEffect::getParameterName (int index) const
{
    // The framework's array returns a null pointer for an index out of range, so the check has to
    // come before the call through it.
    if (instance == nullptr || index < 0 || index >= instance->getParameters().size())
        return {};
    return instance->getParameters()[index]->getName (1024);
}

void QLVSTEffect::setParameterValue (int index, float normalisedValue)
{
    // Changes are dropped while the plug-in is suspended, as it is between unprepare and the next
    // prepare, and are not kept for later.
    if (instance == nullptr || instance->isSuspended() || index < 0 || index >= instance->getParameters().size())
        return;
    // Also tells the parameter's listeners, which a plain setValue would not. The value is in the
    // range 0 to 1.
    instance->getParameters()[index]->setValueNotifyingHost (normalisedValue);
}

// Returns the editor already open if there is one, and null if the plug-in has none. The caller
// has to delete the editor before the plug-in instance goes.
juce::AudioProcessorEditor* QLVSTEffect::createEditorIfNeeded()
{
    return instance != nullptr ? instance->createEditorIfNeeded() : nullptr;
}
