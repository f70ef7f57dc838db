#pragma once

#include "QLJuce.h"
#include "search/query/SearchCriterion.h"

#include <boost/signals2/signal.hpp>

#include <memory>

class AdvancedFindComponentModel;
class AdvancedFindInnerComponent;

/** The scrolling criteria view of the Advanced Find window: shows the rows of its criteria
    holder, hears every row's value box (Return asks for the search, Escape for closing) and
    collects the rows into criteria. Shares the field model with its creator; owned by
    AdvancedFindContent. Message thread only. */
class AdvancedFindComponent : public juce::Viewport,
                              public juce::ChangeBroadcaster,
                              public juce::TextEditor::Listener
{
public:
    AdvancedFindComponent (const juce::String& name, std::shared_ptr<AdvancedFindComponentModel> model);
    ~AdvancedFindComponent() override;

    boost::signals2::signal<void()> searchRequested;
    boost::signals2::signal<void()> cancelRequested;

    const std::shared_ptr<AdvancedFindComponentModel>& getModel() const noexcept  { return model; }
    AdvancedFindInnerComponent& getCriteriaHolder() noexcept  { return *holder; }

    /** The rows' criteria in display order. "is" keeps the whole text as one value, "is empty"
        gives one criterion without a value, and every other operator one criterion per piece
        of the text split at each blank (no piece at all for an empty text). */
    SearchCriteria buildSearchCriteria();

    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorTextChanged (juce::TextEditor&) override  {}
    void textEditorFocusLost (juce::TextEditor&) override    {}

    void resized() override;

private:
    std::shared_ptr<AdvancedFindComponentModel> model;
    AdvancedFindInnerComponent* holder = nullptr;   // owned by the viewport

    JUCE_DECLARE_NON_COPYABLE (AdvancedFindComponent)
};
