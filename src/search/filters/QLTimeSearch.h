#pragma once

#include "widgets/lookandfeel/QLRadioLookAndFeel.h"

#include "QLJuce.h"

#include <boost/signals2.hpp>
#include <memory>

class QLFlexNode;

/**
    The duration editor that the facet panel opens in a call-out box: "Less Than", "Between" or
    "Greater Than" a number of seconds, with OK and Cancel. The fields and the chosen mode live in
    the preferences child "timesearch" (bound as the user types), so they survive between uses;
    on OK the opener takes buildFilter(), a "dur" filter value, for the filter row.

    Made anew by the opener each time and deleted with its call-out box. Message thread only.
*/
class QLTimeSearch : public juce::Component,
                     private juce::Button::Listener,
                     private juce::TextEditor::Listener
{
public:
    /** Over the "timesearch" child of the given preferences tree (created when missing). */
    explicit QLTimeSearch (juce::ValueTree preferences);
    /** Over the application's preferences (valuePrefs). */
    QLTimeSearch();
    ~QLTimeSearch() override;

    /** True for OK or Return, false for Cancel or Escape. The editor's own slot, connected
        first, stores the mode (updateActiveMode). */
    boost::signals2::signal<void (bool)> finished;

    /** The "dur" filter of the stored mode: {"dur": {"labl": caption, "items": [criteria]}}. */
    juce::var buildFilter() const;
    /** Stores the chosen mode as "active" and turns its empty values into 0. */
    void updateActiveMode();

    juce::ValueTree getSettings() const  { return settings; }

    juce::ToggleButton& getLessToggle() noexcept     { return lessToggle; }
    juce::ToggleButton& getBetweenToggle() noexcept  { return betweenToggle; }
    juce::ToggleButton& getGreaterToggle() noexcept  { return greaterToggle; }
    juce::TextEditor& getLessField() noexcept        { return lessField; }
    juce::TextEditor& getGreaterField() noexcept     { return greaterField; }
    juce::TextEditor& getRangeStartField() noexcept  { return rangeStartField; }
    juce::TextEditor& getRangeEndField() noexcept    { return rangeEndField; }
    juce::TextButton& getOkButton() noexcept         { return okButton; }
    juce::TextButton& getCancelButton() noexcept     { return cancelButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void build();
    void buildLayout();

    QLRadioLookAndFeel radioLook;
    juce::ValueTree settings;
    juce::ToggleButton lessToggle, betweenToggle, greaterToggle;
    juce::TextEditor lessField, greaterField, rangeStartField, rangeEndField;
    // The fields' bindings to their properties. Holding them here as well keeps each source
    // shared, which is what makes a text editor write every keystroke through at once.
    juce::Value boundValues[4];
    juce::Label dashLabel, lessSeconds, betweenSeconds, greaterSeconds;
    juce::TextButton okButton, cancelButton;
    std::unique_ptr<QLFlexNode, void (*) (QLFlexNode*)> layoutRoot;
    boost::signals2::scoped_connection ownConnection;

    JUCE_DECLARE_NON_COPYABLE (QLTimeSearch)
};
