/*
 * Runs one hosted plug-in for a sampler layer, together with its editor window and saved state.
 * Loading finishes a new instance in private and then publishes it through the atomic active
 * pointer that the audio path reads, while effect holds the owning reference. A block goes from
 * process through the base's processIfEnabled to processUnit, its MIDI buffer and play context
 * parked in members on the way. Unloading works in the opposite order: the pointer is withdrawn
 * first and the reference dropped near the end.
 */
#include "sampler/fx/services/QLSamplerPluginEffect.h"

#include "rack/services/QLVSTEffect.h"

#include <boost/shared_ptr.hpp>

#include <thread>

/** The window that carries a slot's plug-in editor. */
class QLSamplerPluginEffect::EditorWindow : public juce::DocumentWindow
{
public:
    // The last argument puts the window on the desktop at once, so it can be given a screen
    // position before it is shown.
    EditorWindow (const juce::String& title, juce::AudioProcessorEditor* editor)
        : juce::DocumentWindow (title, juce::Colours::darkgrey, juce::DocumentWindow::closeButton, true)
    {
        setUsingNativeTitleBar (false);
        // Non-owned, so destroying the window leaves the editor alive; the true makes the window
        // follow the editor's size changes.
        setContentNonOwned (editor, true);
    }

    ~EditorWindow() override  { clearContentComponent(); }

    // Hides the window without destroying it or touching visibleIndex, so attachEditor can show
    // the same window again.
    void closeButtonPressed() override  { setVisible (false); }
};

QLSamplerPluginEffect::QLSamplerPluginEffect() : QLSamplerProcessor (numPluginParameters)
{
    for (int i = 0; i < numParameters; ++i)
        parameters[(size_t) i] = 0.0f;
    parameters[xPosIndex] = parameters[yPosIndex] = -1.0f;
}

QLSamplerPluginEffect::~QLSamplerPluginEffect()
{
    // The window goes first, since it still holds as its content the editor that is deleted just
    // below.
    editorWindow.reset();

    // The window only shows the editor; the instance keeps it for the next showing, so it is
    // deleted here, before the instance can go with the effect.
    if (effect != nullptr)
        if (auto* instance = effect->getInstance())
            delete instance->getActiveEditor();

    // Unlike unloadPlugin, nothing here waits for a running block: processing must have stopped
    // before the slot is destroyed.
    active.store (nullptr);
    effect = nullptr;
}

QLVSTEffect* QLSamplerPluginEffect::getEffect() const noexcept
{
    return effect.get();
}

void QLSamplerPluginEffect::prepare (double rate, int size)
{
    // Without a plug-in nothing is stored here; loadPlugin asks getSampleRate and getBlockSize
    // later.
    if (effect != nullptr && rate > 0.0 && size > 0)
    {
        effect->sampleRate = rate;
        effect->blockSize = size;
        effect->prepare();
        if (workBuffer.getNumSamples() < size)
            workBuffer.setSize (workChannels, size);
    }
}

void QLSamplerPluginEffect::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext)
{
    // Raised before active is read. unloadPlugin clears active and then looks at this flag, so
    // either it sees the block or the block sees null.
    processing.store (true);
    if (active.load() != nullptr)
    {
        // Kept in members because processUnit receives only the audio buffer. Both point at the
        // caller's objects and are renewed for each block.
        blockMidi = &midi;
        blockContext = playContext;
        // The off state goes in as a flag instead of skipping the call, because the base class has
        // to make the switch click-free.
        processIfEnabled (buffer, parameters[onIndex] < 0.5f);
    }
    processing.store (false);
}

void QLSamplerPluginEffect::processUnit (juce::AudioBuffer<float>& buffer)
{
    // Read again, as unloadPlugin may have cleared it since process looked; the block then stays
    // as it came. The length test must precede the view, which borrows workBuffer's memory.
    auto* e = active.load();
    const int n = buffer.getNumSamples();
    if (e == nullptr || blockMidi == nullptr || n > workBuffer.getNumSamples())
        return;

    // As in the rack, the plug-in runs over a buffer as wide as the rack's (hosted VST 3
    // plug-ins write every channel their buses declare): the block's channels go in and out.
    const int shared = juce::jmin (buffer.getNumChannels(), workBuffer.getNumChannels());
    // Spans exactly n samples, so the plug-in sees the block's length and not the buffer's. After
    // the clear, a stereo block enters with channels 2 to 31 silent instead of holding the
    // previous block's output.
    juce::AudioBuffer<float> view (workBuffer.getArrayOfWritePointers(), workBuffer.getNumChannels(), n);
    view.clear();
    for (int c = 0; c < shared; ++c)
        view.copyFrom (c, 0, buffer, c, 0, n);
    // The cast cannot check anything: the caller of process must pass a juce::AudioPlayHead
    // pointer or null.
    e->process (view, *blockMidi, static_cast<juce::AudioPlayHead*> (blockContext));
    for (int c = 0; c < shared; ++c)
        buffer.copyFrom (c, 0, view, c, 0, n);
}

// The old plug-in goes before the new file is scanned, so each error return leaves the slot empty.
juce::String QLSamplerPluginEffect::loadPlugin (const juce::String& pluginFile, const juce::String& uniqueId,
                                                juce::Component* editorParent)
{
    JUCE_ASSERT_MESSAGE_THREAD
    unloadPlugin();
    juce::Logger::writeToLog ("Opening Sampler Plugin: " + pluginFile + " " + uniqueId);

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    // An empty result means that the file held no plug-in of this format or that the format is not
    // built in.
    auto scan = [&formats, &pluginFile] (const juce::String& formatName)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        for (auto* format : formats.getFormats())
            if (format->getName() == formatName)
                format->findAllTypesForFile (found, pluginFile);
        return found;
    };

    auto found = scan (pluginFile.endsWithIgnoreCase ("vst3") ? "VST3" : "VST");
    if (found.isEmpty() && pluginFile.endsWithIgnoreCase ("vst3"))
        found = scan ("VST");
    if (found.isEmpty())
        return "Unable to load plugin";

    // Points into found, which must therefore outlive the last use of match. The loop has no
    // break: if several entries fit, the last one wins.
    const juce::PluginDescription* match = nullptr;
    for (auto* d : found)
        if (juce::String (d->uniqueId) == uniqueId || juce::String (d->deprecatedUid) == uniqueId)
            match = d;
    if (match == nullptr)
        return "Unable to match uniqueID";

    // Before the first prepare there may be no rate or size; these defaults let the plug-in load,
    // and prepare replaces them.
    const double rate = getSampleRate() > 0.0 ? getSampleRate() : 48000.0;
    const int size = getBlockSize() > 0 ? getBlockSize() : 512;
    juce::String error;
    auto instance = formats.createPluginInstance (*match, rate, size, error);
    if (instance == nullptr)
        return "Unable to load plugin";

    // The instance passes from the unique pointer to a shared one held by the effect, which is
    // itself reference-counted.
    juce::ReferenceCountedObjectPtr<QLVSTEffect> loaded (
        new QLVSTEffect (boost::shared_ptr<juce::AudioPluginInstance> (instance.release())));
    loaded->setChannelCounts (2, 2);
    loaded->sampleRate = rate;
    loaded->blockSize = size;
    loaded->prepare();

    // Sized before the store to active, since reallocating later could pull the memory from under
    // a running block. Blocks up to 8192 samples fit even if a smaller size was announced.
    workBuffer.setSize (workChannels, juce::jmax (size, 8192));
    effect = loaded;
    pluginName = match->name;
    active.store (effect.get());

    if (editorParent != nullptr && getParameter (visibleIndex) > 0.5f)
        attachEditor (editorParent);
    return {};
}

void QLSamplerPluginEffect::unloadPlugin()
{
    JUCE_ASSERT_MESSAGE_THREAD
    active.store (nullptr);
    // A block that took the old pointer before the store finishes before the instance goes.
    for (int i = 0; i < 1000 && processing.load(); ++i)
        std::this_thread::yield();

    setParameter (xPosIndex, -1.0f);
    setParameter (yPosIndex, -1.0f);
    pluginName.clear();
    closeEditor (true);
    for (auto& m : macroParameters)
        m = -1;
    effect = nullptr;
    // Otherwise getStateTree would go on returning the last restored plug-in for a slot that has
    // been emptied.
    restoredState = {};
}

juce::ValueTree QLSamplerPluginEffect::getStateTree() const
{
    // A slot whose plug-in failed to load hands back the tree it was given, so saving again does
    // not lose the settings.
    if (effect == nullptr)
        return restoredState.createCopy();

    auto tree = effect->getPluginDescription();
    tree.setProperty ("macro1ctl", macroParameters[0], nullptr);
    tree.setProperty ("macro2ctl", macroParameters[1], nullptr);
    tree.setProperty ("macro3ctl", macroParameters[2], nullptr);
    const auto bounds = getEditorBounds();
    // An existing window's own position wins, as it may have been dragged since the parameters
    // were last written.
    tree.setProperty ("xpos", editorWindow != nullptr ? bounds.getX() : (int) getParameter (xPosIndex), nullptr);
    tree.setProperty ("ypos", editorWindow != nullptr ? bounds.getY() : (int) getParameter (yPosIndex), nullptr);
    tree.setProperty ("visible", getParameter (visibleIndex) > 0.5f, nullptr);
    tree.setProperty ("midi", false, nullptr);
    tree.setProperty ("smooth", getParameter (smoothingIndex), nullptr);
    return tree;
}

void QLSamplerPluginEffect::restoreFromStateTree (const juce::ValueTree& state)
{
    JUCE_ASSERT_MESSAGE_THREAD
    unloadPlugin();
    const auto kept = state.createCopy();

    if (auto xml = juce::parseXML (state["desc"].toString()))
    {
        juce::PluginDescription description;
        // Loaded without a parent, so no editor opens here; showEditorIfVisible can do that once
        // the visible setting is back.
        if (description.loadFromXml (*xml) && loadPlugin (description.fileOrIdentifier, juce::String (description.uniqueId), nullptr).isEmpty())
        {
            if (const auto* data = state["data"].getBinaryData(); data != nullptr && data->getSize() > 0)
                effect->setState (data->getData(), (int) data->getSize());
            // Set after loading, because loadPlugin begins with an unload that resets mappings and
            // editor settings.
            macroParameters[0] = (int) state.getProperty ("macro1ctl", -1);
            macroParameters[1] = (int) state.getProperty ("macro2ctl", -1);
            macroParameters[2] = (int) state.getProperty ("macro3ctl", -1);
            setParameter (xPosIndex, (float) (int) state.getProperty ("xpos", -1));
            setParameter (yPosIndex, (float) (int) state.getProperty ("ypos", -1));
            setParameter (visibleIndex, (bool) state.getProperty ("visible", false) ? 1.0f : 0.0f);
            setParameter (smoothingIndex, (float) state.getProperty ("smooth", 0.0f));
        }
    }
    // Stored last, since the unload inside loadPlugin wipes restoredState, and stored even when
    // loading failed.
    restoredState = kept;
}

juce::String QLSamplerPluginEffect::getMacroName (const juce::String& parameterId) const
{
    if (effect == nullptr)
        return {};
    // Ids count from 1 and the array from 0: an id ending in "macro2" reads macroParameters[1].
    for (int m = 0; m < 3; ++m)
        if (parameterId.endsWith ("macro" + juce::String (m + 1)) && macroParameters[m] >= 0)
            return effect->getParameterName (macroParameters[m]);
    return {};
}

//==============================================================================
void QLSamplerPluginEffect::attachEditor (juce::Component* parent)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (effect == nullptr || isEditorShowing())
        return;

    // A window that was merely hidden still exists and is shown again where it was; a new one is
    // built only after closeEditor.
    if (editorWindow == nullptr)
    {
        auto* editor = effect->createEditorIfNeeded();
        if (editor == nullptr)
            return;
        editorWindow = std::make_unique<EditorWindow> (pluginName, editor);
        if (getParameter (xPosIndex) >= 0.0f && getParameter (yPosIndex) >= 0.0f)
            editorWindow->setTopLeftPosition ((int) getParameter (xPosIndex), (int) getParameter (yPosIndex));
        else if (parent != nullptr)
            editorWindow->setTopLeftPosition (parent->getScreenBounds().getTopLeft());
    }

    editorWindow->setVisible (true);
    setParameter (visibleIndex, 1.0f);
}

void QLSamplerPluginEffect::showEditorIfVisible (juce::Component* parent)
{
    if (getParameter (visibleIndex) > 0.5f)
        attachEditor (parent);
}

void QLSamplerPluginEffect::closeEditor (bool forgetVisibility)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (editorWindow != nullptr)
    {
        // Read while the window still exists, so attachEditor can reuse the position. Without
        // forgetVisibility, visibleIndex stays set and showEditorIfVisible can bring the editor
        // back.
        setParameter (xPosIndex, (float) editorWindow->getX());
        setParameter (yPosIndex, (float) editorWindow->getY());
        editorWindow->setVisible (false);
    }
    if (forgetVisibility)
        setParameter (visibleIndex, 0.0f);
    editorWindow.reset();
}

void QLSamplerPluginEffect::moveEditorBy (juce::Point<int> offset)
{
    if (editorWindow != nullptr)
        editorWindow->setTopLeftPosition (editorWindow->getPosition() + offset);
}

void QLSamplerPluginEffect::setEditorPosition (int x, int y)
{
    if (editorWindow != nullptr)
        editorWindow->setTopLeftPosition (x, y);
}

bool QLSamplerPluginEffect::isEditorShowing() const noexcept
{
    return editorWindow != nullptr && editorWindow->isShowing();
}

juce::Rectangle<int> QLSamplerPluginEffect::getEditorBounds() const
{
    // The empty rectangle sits at 0, 0, a valid position, so getStateTree tests for the window
    // itself.
    return editorWindow != nullptr ? editorWindow->getScreenBounds() : juce::Rectangle<int>();
}
