#pragma once

#include "QLJuce.h"

#include <boost/signals2.hpp>

#include <functional>
#include <memory>

/** A label with an inline editor: the in-place field editor of the main content (over the results
    table) and of the metadata panel (over a field row). The owner places it over the text to edit,
    sets the text and opens the editor; when the editor closes the label shrinks to nothing and
    fires `editingFinished`, after which the owner reads the new text. Owned by the panel that
    shows it. */
class EditLabel : public juce::Label
{
public:
    using TraverserFactory = std::function<std::unique_ptr<juce::ComponentTraverser>()>;

    EditLabel (const juce::String& componentName, const juce::String& labelText);
    ~EditLabel() override;

    /** Fired when the editor is about to be hidden, once per edit, after the label has shrunk. */
    boost::signals2::signal<void()> editingFinished;

    /** Replaces the keyboard focus traverser of the label and its open editor (so Tab and
        Shift-Tab can be given a meaning of the owner's); an empty factory restores the default. */
    void setFocusTraverserFactory (TraverserFactory factory);

    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

protected:
    juce::TextEditor* createEditorComponent() override;
    void editorAboutToBeHidden (juce::TextEditor*) override;

private:
    TraverserFactory focusTraverserFactory;

    JUCE_DECLARE_NON_COPYABLE (EditLabel)
};
