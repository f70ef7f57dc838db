#pragma once

#include "widgets/labels/QLUnicodeLabel.h"

#include "QLJuce.h"

#include <boost/signals2.hpp>
#include <memory>

/**
    The search field of the main window's top toolbar. It searches nothing itself: it reports
    the field's text to the suggestions (autosuggestText, from three characters on) and to the
    left summary (summaryText, when "leftSummaryOnTextChange" is on), and turns Return into the
    "Search" command (8213) and Escape into "Focus on Results" (8368), each followed by fieldDone.
    As a command target it offers "Select All" for its field.

    Made by the toolbar, which passes the application's command manager; lives as long as the
    main window. Message thread only.
*/
class SearchBox : public juce::Component,
                  public juce::ApplicationCommandTarget,
                  private QLUnicodeLabel::Listener
{
public:
    enum CommandIDs
    {
        searchCommand = 8213,
        focusOnResultsCommand = 8368
    };

    /** Registers the box's commands with the manager (null: the commands go nowhere). */
    explicit SearchBox (juce::ApplicationCommandManager* commandManager = nullptr);
    ~SearchBox() override;

    boost::signals2::signal<void (const juce::String&)> autosuggestText;
    boost::signals2::signal<void()> fieldDone;
    boost::signals2::signal<void (const juce::String&)> summaryText;

    juce::String getText() const;
    void setText (const juce::String& text, bool notify);
    void selectAll();
    /** What Return does. */
    void submit();
    void setPlaceholder (const juce::String& text);

    QLUnicodeLabel* getField() const noexcept  { return field.get(); }

    void resized() override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>&) override;
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const InvocationInfo&) override;

    /** The slow-handler limit of the left summary, after which it is turned off. */
    static constexpr int slowSummaryMilliseconds = 4000;

private:
    void unicodeLabelTextChanged (QLUnicodeLabel&) override;
    void unicodeLabelReturnPressed (QLUnicodeLabel&) override;
    void escapePressed();
    void invokeFromField (juce::CommandID command);

    juce::ApplicationCommandManager* commandManager = nullptr;
    std::unique_ptr<QLUnicodeLabel> field;
    boost::signals2::scoped_connection escapeConnection;

    JUCE_DECLARE_NON_COPYABLE (SearchBox)
};
