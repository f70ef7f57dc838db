/*
 * Shows the recorder's button and passes each finished recording to the main page that holds the
 * panel. The effect's recordingFinished signal and onRecordingWritten both lead to postRecording,
 * which moves the work to the message thread and looks for the page only there.
 */
#include "sampler/panels/rack/QLSamplerRecordComponent.h"

#include "platform/flex/QLFlexNode.h"
#include "sampler/fx/chain/QLSamplerRecord.h"
#include "sampler/pages/record/QLSamplerToggleRecButton.h"
#include "sampler/pages/window/QLSamplerMainPage.h"
#include "widgets/layout/QLYogaLayout.h"

namespace
{
constexpr const char* recorderPanelSource = "QLSamplerRecordComponent.cpp";
// Fixed position given to juce::logAssertion for the check in postRecording.
constexpr int noMainPageLine = 84;
}

QLSamplerRecordComponent::QLSamplerRecordComponent (QLLayerParameterHolder& h, QLSamplerRecord* effect) : QLFXBase (h)
{
    jassert (effect != nullptr);   // the rack builds no panel for a layer without its recorder
    setComponentID ("record");

    recordButton = std::make_unique<QLSamplerToggleRecButton> ("record_on");
    addAndMakeVisible (*recordButton, -1);
    // Registers a raw pointer; recordButton remains the owner, so the destructor clears
    // samplerValues before it deletes the button.
    addSamplerValue (recordButton.get());

    rootNode = QLFlexNode::create();
    rootNode->setFlexDirection (QLFlexNode::Direction::Row);
    rootNode->setHeight (100.0f);
    auto* column = rootNode->appendNewChild();
    column->setMargin (QLFlexNode::Edge::All, 3.0f);
    column->setWidth (110.0f);
    auto* button = column->appendNewChild (recordButton.get(), QLFlexNode::undefined, 25.0f);
    button->setMargin (QLFlexNode::Edge::Top, 4.0f);
    button->setMargin (QLFlexNode::Edge::Left, 2.0f);

    // The slot keeps its own safe pointer, made here on the message thread: the recorder's
    // thread never reads the panel itself.
    if (effect != nullptr)
    {
        juce::Component::SafePointer<QLSamplerRecordComponent> self (this);
        // Captures only the safe pointer. The connection is kept so that the destructor can end
        // it.
        recordingConnection = effect->recordingFinished.connect ([self] (const juce::File& file) { postRecording (self, file); });
    }

    setSize (200, 100);
}

// The layout tree goes first, since its node was given the button's raw pointer. The signal is
// disconnected before the button is deleted.
QLSamplerRecordComponent::~QLSamplerRecordComponent()
{
    QLFlexNode::freeRecursive (rootNode);
    rootNode = nullptr;
    recordingConnection.disconnect();
    samplerValues.clear();
    recordButton.reset();
}

void QLSamplerRecordComponent::paint (juce::Graphics& g)
{
    paintBackground (g);
    drawTitle (g, title, titleWidth);
}

void QLSamplerRecordComponent::resized()
{
    if (rootNode == nullptr)
        return;
    rootNode->calculateLayout ((float) getWidth(), QLFlexNode::undefined);
    yogaApplyLayout (rootNode, 0, 0, false);
    // The root's fixed height of 100 lets the nested resized() settle at once.
    setSize (getWidth(), (int) rootNode->getLayoutHeight());
}

void QLSamplerRecordComponent::onRecordingWritten (const juce::File& file)
{
    postRecording (juce::Component::SafePointer<QLSamplerRecordComponent> (this), file);
}

// Static, as the signal's lambda calls it without a panel. The file is captured by value because
// the caller's reference may have ended when the posted call runs.
void QLSamplerRecordComponent::postRecording (juce::Component::SafePointer<QLSamplerRecordComponent> panel, const juce::File& file)
{
    // The panel may be gone by the time the call runs: it is reached through the safe pointer.
    juce::MessageManager::callAsync ([panel, file]
    {
        if (panel == nullptr)
            return;
        // The page is looked up at delivery, not at posting. If the panel then sits in no main
        // page, the file is not handed over and only a log entry is made.
        if (auto* page = panel->findParentComponentOfClass<QLSamplerMainPage>())
            page->handOverRecording (file);
        else
            juce::logAssertion (recorderPanelSource, noMainPageLine);
    });
}
