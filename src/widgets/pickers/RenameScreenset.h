#pragma once

#include "QLJuce.h"
#include "platform/flex/QLFlexNode.h"

#include <functional>
#include <memory>

/**
    The panel that asks for a screen set's new name: a one-line editor "rename" holding the
    current name (focused and selected once the panel runs), Cancel and OK. OK or Return answer
    onResult (true, the text); Cancel or Escape answer (false, "") whatever was typed. The
    controller puts it into its "Rename Screenset" alert window, which owns it and ends its
    modal loop from onResult.
*/
class RenameScreenset : public juce::Component,
                        private juce::TextEditor::Listener,
                        private juce::Button::Listener,
                        private juce::AsyncUpdater
{
public:
    explicit RenameScreenset (const juce::String& currentName);
    ~RenameScreenset() override;

    /** Set by the owner before the panel is shown; an unset one is asserted and skipped. */
    std::function<void (bool ok, const juce::String& name)> onResult;

    juce::TextEditor& getEditor() noexcept  { return editor; }
    juce::TextButton& getOKButton() noexcept  { return okButton; }
    juce::TextButton& getCancelButton() noexcept  { return cancelButton; }

    void resized() override;

private:
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void buttonClicked (juce::Button*) override;
    void handleAsyncUpdate() override;
    void answer (bool ok);

    juce::TextEditor editor { "rename" };
    juce::TextButton okButton { "OK" }, cancelButton { "Cancel" };
    std::unique_ptr<QLFlexNode, void (*) (QLFlexNode*)> layoutRoot;

    JUCE_DECLARE_NON_COPYABLE (RenameScreenset)
};
