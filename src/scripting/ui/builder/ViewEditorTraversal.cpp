/*
 * Finds text editors in nested components and steps the keyboard focus from one panel to the next.
 * All the searches rest on findEditor(), which looks into one component, while the others apply it
 * to a container's direct children in child order.
 */
#include "scripting/ui/builder/ViewEditorTraversal.h"

#include "tags/suggest/TypeaheadEditor.h"

namespace
{
juce::TextEditor* traversalStep (juce::Component* container, bool forwards)
{
    // Passing true also counts focus held by a descendant, so the search goes ahead only when the
    // focus is somewhere inside.
    if (container == nullptr || ! container->hasKeyboardFocus (true))
        return nullptr;

    const int count = container->getNumChildComponents();
    bool passedFocus = false;
    for (int n = 0; n < count; ++n)
    {
        // With three children, forwards visits 0, 1, 2 and backwards 2, 1, 0; one loop serves both
        // directions.
        auto* child = container->getChildComponent (forwards ? n : count - 1 - n);
        auto* editor = findEditor (child);
        if (editor == nullptr)
            continue;
        // Tested before the focus check so that the focused editor itself is not returned. With
        // editors in panels A, B and C and the focus in A, forwards gives B and backwards gives
        // null.
        if (passedFocus)
            return editor;
        if (editor->hasKeyboardFocus (false))
            passedFocus = true;
    }
    return nullptr;
}
}

juce::TextEditor* findEditor (juce::Component* component)
{
    if (component == nullptr)
        return nullptr;
    // The component itself is tested before its children, so passing an editor returns that same
    // editor.
    if (auto* editor = dynamic_cast<juce::TextEditor*> (component))
        return editor;
    if (auto* typeahead = dynamic_cast<TypeaheadEditor*> (component))
        return &typeahead->getEditor();
    for (auto* child : component->getChildren())
        if (auto* editor = findEditor (child))
            return editor;
    return nullptr;
}

bool containsEditor (juce::Component* container)
{
    if (container == nullptr)
        return false;
    for (auto* child : container->getChildren())
        if (findEditor (child) != nullptr)
            return true;
    return false;
}

juce::TextEditor* nextEditor (juce::Component* container)      { return traversalStep (container, true); }
juce::TextEditor* previousEditor (juce::Component* container)  { return traversalStep (container, false); }

juce::TextEditor* lastEditor (juce::Component* container)
{
    if (container == nullptr)
        return nullptr;
    // Goes through the children from the end, but within a child findEditor() still yields its
    // first editor.
    for (int n = container->getNumChildComponents(); --n >= 0;)
        if (auto* editor = findEditor (container->getChildComponent (n)))
            return editor;
    return nullptr;
}
