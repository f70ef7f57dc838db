#pragma once

#include "QLJuce.h"

#include <memory>

/** The editor of `EditLabel`: a text editor whose right-click menu offers, after the standard
    items, the suggestions that begin with the current text. The label creates one per edit; the
    owner of the label may hand it a suggestion list. */
class QLPopupTextEditor : public juce::TextEditor
{
public:
    explicit QLPopupTextEditor (const juce::String& componentName);

    void setSuggestions (std::shared_ptr<juce::StringArray> list)  { suggestions = std::move (list); }
    std::shared_ptr<juce::StringArray> getSuggestions() const     { return suggestions; }

    void addPopupMenuItems (juce::PopupMenu&, const juce::MouseEvent*) override;
    void performPopupMenuAction (int menuItemID) override;

private:
    bool hasSuggestions() const noexcept  { return suggestions != nullptr && ! suggestions->isEmpty(); }

    std::shared_ptr<juce::StringArray> suggestions;

    JUCE_DECLARE_NON_COPYABLE (QLPopupTextEditor)
};
