/*
 * Wraps a text field and translates its events for the rest of the window. Typing arrives through
 * the listener and leaves as the summary and suggestion signals. Return, submit() and Escape leave
 * as commands invoked through the command manager, followed by fieldDone. The box performs only
 * "Select All" itself; the other two commands have to be found at another target.
 */
#include "search/filters/SearchBox.h"

#include "app/preferences/QLApplication.h"
#include "widgets/labels/QLUnicodeLabelInternal.h"

SearchBox::SearchBox (juce::ApplicationCommandManager* manager)
    : commandManager (manager)
{
    field = std::make_unique<QLUnicodeLabel>();
    field->setName ("searchField");
    field->setBounds (0, 0, 185, 22);
    addAndMakeVisible (*field);
    field->addListener (this);

    // The manager asks getAllCommands and getCommandInfo for the details, so only "Select All" is
    // registered from here.
    if (commandManager != nullptr)
        commandManager->registerAllCommandsForTarget (this);

    escapeConnection = field->escapeSignal.connect ([this] { escapePressed(); });
}

SearchBox::~SearchBox()
{
    // The signal belongs to the field, so the connection is cut before the field is destroyed.
    escapeConnection.disconnect();
    field->removeListener (this);
    field.reset();
    autosuggestText.disconnect_all_slots();
    fieldDone.disconnect_all_slots();
    summaryText.disconnect_all_slots();
}

juce::String SearchBox::getText() const
{
    return field != nullptr ? field->getText() : juce::String();
}

void SearchBox::setText (const juce::String& text, bool notify)
{
    field->setText (text, notify);
}

void SearchBox::selectAll()
{
    auto& editor = field->getEditor();
    editor.grabKeyboardFocus();
    // The range runs from 0 to the character count; an empty field gives an empty selection.
    editor.setHighlightedRegion ({ 0, juce::jmax (0, editor.getTotalNumChars()) });
}

void SearchBox::submit()
{
    unicodeLabelReturnPressed (*field);
}

void SearchBox::setPlaceholder (const juce::String& text)
{
    field->getEditor().setTextToShowWhenEmpty (text, juce::Colours::lightgrey);
}

void SearchBox::resized()
{
    field->setBounds (0, 0, getWidth() - 5, 22);
}

//==============================================================================
void SearchBox::unicodeLabelTextChanged (QLUnicodeLabel&)
{
    const auto text = field->getText();
    auto app = QLApplication::getInstance();
    // Without an application the tree is invalid and each lookup gives its default: the summary is
    // off and suggestions are on.
    auto prefs = app != nullptr ? app->v5Prefs : juce::ValueTree();

    if ((bool) prefs.getProperty ("leftSummaryOnTextChange", false))
    {
        // The left summary on every keystroke is a fallback that can stall typing on large
        // libraries: it is flagged each time it runs and switched off when one update is slow.
        jassertfalse;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        summaryText (text.trim());
        // The time covers the slots, which run inside the signal call. The limit is exclusive:
        // exactly 4000 ms keeps the summary on. Setting the property changes the application's own
        // preferences, since a ValueTree refers to shared data.
        if (juce::Time::getMillisecondCounterHiRes() - started > slowSummaryMilliseconds)
        {
            juce::Logger::writeToLog ("Turning off leftSummaryOnTextChange");
            prefs.setProperty ("leftSummaryOnTextChange", false, nullptr);
        }
    }

    // The length is that of the untrimmed text, so "ab" is held back while "ab " is sent.
    if (text.length() >= 3 && (bool) prefs.getProperty ("autosuggest", true))
        autosuggestText (text);
}

void SearchBox::unicodeLabelReturnPressed (QLUnicodeLabel&)
{
    invokeFromField (searchCommand);
    // The command is only queued at this point, so fieldDone's slots run before the search does; a
    // slot that changes the text changes what is searched for.
    fieldDone();
}

void SearchBox::escapePressed()
{
    invokeFromField (focusOnResultsCommand);
    fieldDone();
}

void SearchBox::invokeFromField (juce::CommandID command)
{
    // With no manager the command is dropped, but the callers still emit fieldDone.
    if (commandManager == nullptr)
        return;

    // Asynchronously, so the search runs after the key event has been dealt with; the content
    // reads the text from the originating field.
    juce::ApplicationCommandTarget::InvocationInfo info (command);
    info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromKeyPress;
    info.originatingComponent = field.get();
    commandManager->invoke (info, true);
}

//==============================================================================
juce::ApplicationCommandTarget* SearchBox::getNextCommandTarget()
{
    // Commands that this box does not list are passed up to the nearest parent that is a command
    // target.
    return findFirstTargetParentComponent();
}

void SearchBox::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.add (juce::StandardApplicationCommandIDs::selectAll);
}

void SearchBox::getCommandInfo (juce::CommandID command, juce::ApplicationCommandInfo& info)
{
    if (command != juce::StandardApplicationCommandIDs::selectAll)
        return;
    info.setInfo ("Select All", "Selects all text", "Text Editor", 0);
    info.addDefaultKeypress ('a', juce::ModifierKeys::commandModifier);
}

bool SearchBox::perform (const InvocationInfo& info)
{
    if (info.commandID != juce::StandardApplicationCommandIDs::selectAll)
        return false;
    selectAll();
    return true;
}
