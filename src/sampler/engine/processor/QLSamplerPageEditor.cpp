#include "sampler/engine/processor/QLSamplerPageEditor.h"

#include "sampler/pages/window/QLSamplerMainPage.h"

QLSamplerPageEditor::QLSamplerPageEditor (juce::AudioProcessor& owner, std::unique_ptr<QLSamplerMainPage> made)
    : juce::AudioProcessorEditor (owner), page (std::move (made))
{
    jassert (page != nullptr);
    addAndMakeVisible (*page);
    setSize (page->getWidth(), page->getHeight());
}

QLSamplerPageEditor::~QLSamplerPageEditor()
{
    // A host that asked through createEditorIfNeeded holds this as the active editor.
    processor.editorBeingDeleted (this);
    page.reset();
}

void QLSamplerPageEditor::resized()
{
    page->setBounds (getLocalBounds());
}
