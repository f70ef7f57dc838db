#pragma once

#include "QLJuce.h"
#include "controller/loadedsound/playerAttributes.h"
#include "transfer/views/QLTransferPathLabel.h"
#include "widgets/lookandfeel/QLRadioLookAndFeel.h"

#include <array>
#include <functional>
#include <memory>

class QLCompositeTransfer;
class QLFlexNode;
class QLHelpButton;

/**
    The panel "COMBINE FILES TO NEW FILE": edits the composite options (naming scheme, length
    limit, file type, spacing, transfer folder, the rate and depth policy "m"/"l"/"u", automatic
    regions and markers; bound straight to the "composite" preferences), checks the sounds its
    owner selects and runs, shows and cancels one QLCompositeTransfer.

    Create checks, in order: the transfer folder ("Invalid Transfer Path"), a selection ("No
    files selected"), then from the second sound on the channel count (above 2: "Channel Count
    Too High"), and with "m" the bit depth and the sample rate against the first sound's (the
    first mismatch alone is told). A run ends in the done function with (true, the new file), or
    (false, no file) when it wrote nothing or was cancelled. Message thread only.
*/
class QLCompositeComponent : public juce::Component,
                             private juce::ComboBox::Listener,
                             private juce::Button::Listener
{
public:
    /** options: the tree to edit; invalid means the application's "composite" preferences. */
    explicit QLCompositeComponent (juce::ValueTree options = {});
    ~QLCompositeComponent() override;

    /** The sounds to combine, asked for at Create. */
    std::function<juce::Array<playerAttributes>()> soundsFunction;
    /** Called when a run has ended or was cancelled: whether a file was written, and that file. */
    std::function<void (bool succeeded, const juce::File& file)> doneFunction;

    /** Create's checks and start; true when a run started. */
    bool startCompositing();
    void cancelCompositing();
    void resetControls();
    /** The end of a run, on the message thread. */
    void compositeFinished (const juce::File& file);

    bool isRunning() const noexcept  { return transfer != nullptr && running; }
    juce::ValueTree getOptions() const  { return options; }
    juce::ComboBox& getFileTypeBox() noexcept  { return fileTypeBox; }
    juce::TextButton& getCreateButton() noexcept  { return createButton; }
    juce::TextButton& getCancelButton() noexcept  { return cancelButton; }
    juce::ToggleButton& getPolicyToggle (int index) noexcept  { return *policyToggles[(size_t) index]; }
    double getProgress() const noexcept  { return progress; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;
    void addCaption (juce::Label& label, const juce::String& text);
    void buildLayout();

    juce::ValueTree options;
    std::unique_ptr<QLHelpButton> helpButton;
    juce::Component optionsPanel;
    QLRadioLookAndFeel radioLook;

    juce::Label schemeCaption, schemeText, limitCaption, typeCaption, spacingCaption;
    juce::Slider limitSlider { juce::Slider::LinearBar, juce::Slider::TextBoxLeft };
    juce::Slider spacingSlider { juce::Slider::LinearBar, juce::Slider::TextBoxLeft };
    juce::ComboBox fileTypeBox;
    juce::StringArray fileTypeEntries { "Broadcast Wave:wav", "AIFF:aif", "FLAC:flac" };
    QLTransferPathSetComponent pathRow;
    std::array<std::unique_ptr<juce::ToggleButton>, 3> policyToggles;
    juce::ToggleButton regionsToggle { "Automake Ferrite Regions" }, markersToggle { "Automake Wave Markers" };

    double progress = 0.0;
    juce::ProgressBar progressBar { progress };
    juce::TextButton createButton { "Create" }, cancelButton { "Cancel" };

    std::unique_ptr<QLCompositeTransfer> transfer;
    bool running = false;
    int runNumber = 0;
    QLFlexNode* layout = nullptr;

    JUCE_DECLARE_NON_COPYABLE (QLCompositeComponent)
};
