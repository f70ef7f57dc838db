#pragma once

#include "QLJuce.h"

#include <functional>
#include <memory>

struct lua_State;

/**
    The mirror (batch copy and convert) settings panel: a property panel of rows bound to the
    properties of a "mirrorSettings" tree. The choices, defaults, the file-name limit's range and
    the validation of every change come from the mirror script the panel runs in a Lua state of
    its own (`defaultTransferPrefs`, the get...Choices functions, `getFileNameLimit`,
    `getValidChoices`); the panel holds no list of formats, rates or behaviours of its own.

    A change is validated by the script: an invalid one is shown in an "ERROR" box and the rows are
    rebuilt from the script's defaults; choosing the replacing existing-file mode (4) asks first
    ("Replacement Warning"; Cancel sets 0). A script that does not load leaves an empty panel with
    Cancel alone. OK ends the modal state with 1, Cancel (Escape) with 0. Message thread only.
*/
class QLMirrorComponent : public juce::Component,
                          private juce::ValueTree::Listener,
                          private juce::AsyncUpdater,
                          private juce::Button::Listener
{
public:
    /** luaChunk loads the mirror module ("require 'mirror'"); stored: the settings kept from the
        last run (invalid when none), whose values override the script's defaults unless they read
        "Not Applicable". */
    QLMirrorComponent (const juce::String& luaChunk, const juce::ValueTree& stored);
    ~QLMirrorComponent() override;

    /** The settings the panel edits (shared, not a copy). */
    juce::ValueTree getSettingsTree() const  { return settings; }
    const juce::String& getLuaChunk() const noexcept  { return luaChunk; }

    /** 1 + the index of the chosen file type among the known ones; 0 when none is chosen. */
    int getFileTypeChoice() const;
    /** The file types a mirror run can write. */
    static const juce::StringArray& getFileTypes();

    /** Clears the panel and builds its rows from the current settings. */
    void buildOptionRows();

    juce::PropertyComponent* makeChoiceRow (const juce::String& key, const juce::String& label, lua_State* L,
                                            const char* functionName, bool sorted);
    juce::PropertyComponent* makeToggleRow (const juce::String& key, const juce::String& label);
    juce::PropertyComponent* makeFilenameLimitRow (const juce::String& label, lua_State* L);
    juce::PropertyComponent* makeFilenameSchemeRow (const juce::String& label);

    juce::PropertyPanel& getPropertyPanel() noexcept  { return panel; }
    juce::TextButton* getOkButton() noexcept  { return okButton.get(); }
    juce::TextButton& getCancelButton() noexcept  { return cancelButton; }
    lua_State* getLuaState() const noexcept  { return state; }
    /** Delivers a pending rebuild now (tests). */
    void handleUpdateNowIfNeeded()  { juce::AsyncUpdater::handleUpdateNowIfNeeded(); }

    /** Called on every new panel's state before the script runs; tests put their modules in. */
    static std::function<void (lua_State*)> prepareState;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void handleAsyncUpdate() override;
    void buttonClicked (juce::Button*) override;
    void endWith (int result);

    juce::String luaChunk;
    juce::PropertyPanel panel;
    std::unique_ptr<juce::TextButton> okButton;
    juce::TextButton cancelButton { "Cancel" };
    juce::ValueTree settings { "mirrorSettings" };
    lua_State* state = nullptr;

    JUCE_DECLARE_NON_COPYABLE (QLMirrorComponent)
};
