#pragma once

#include "tags/browser/FacetFilterComponent.h"
#include "tags/browser/MultiTagSuggest.h"

#include <boost/function.hpp>
#include <boost/signals2/signal.hpp>

/**
    The pills of the selected tags, newest at the top left and the others after it in reverse
    order of adding, flowing into rows and moving into place with an animation; after the last
    pill a text field that asks the browser for tag suggestions 500 ms after typing stops (at
    least three characters).
*/
class FacetFilterContent : public juce::Component,
                           private juce::TextEditor::Listener
{
public:
    using HoverSlot = boost::function<void (FacetFilterComponent*, const juce::String&, bool)>;

    explicit FacetFilterContent (bool removable);
    ~FacetFilterContent() override;

    void addTag (const juce::var& tag, HoverSlot hoverSlot);
    void removePill (FacetFilterComponent* pill);
    void clearTags();
    void layoutPills (bool animate);

    /** The result handler of the suggestion timer: void hides the list. */
    void showSuggestions (const juce::var& suggestions);

    void resized() override  { layoutPills (false); }
    void paint (juce::Graphics&) override {}
    void parentHierarchyChanged() override;

    const juce::OwnedArray<FacetFilterComponent>& getPills() const noexcept  { return pills; }
    juce::TextEditor& getTextField() noexcept  { return textField; }
    juce::ComponentAnimator& getAnimator() noexcept  { return animator; }
    MultiTagSuggest* getSuggestList() const noexcept  { return suggestTimer.suggestList.get(); }
    bool isSuggestionPending() const noexcept  { return suggestTimer.isTimerRunning(); }

    static constexpr int suggestDelayMs = 500;
    static constexpr int pillMoveMs = 250;

    boost::signals2::signal<void (const juce::var&)> removed;

    /** Waits out the typing pause, then runs the query and hands its answer on. */
    struct SuggestTimer : public juce::Timer
    {
        void timerCallback() override;

        boost::function<juce::var()> query;
        boost::function<void (const juce::var&)> resultHandler;
        std::unique_ptr<MultiTagSuggest> suggestList;
    };

private:
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;
    void hideSuggestions();

    juce::ComponentAnimator animator;
    bool removable;
    juce::OwnedArray<FacetFilterComponent> pills;
    juce::TextEditor textField;
    SuggestTimer suggestTimer;

    JUCE_DECLARE_NON_COPYABLE (FacetFilterContent)
};
