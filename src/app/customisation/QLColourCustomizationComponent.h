#pragma once

#include "app/customisation/QLColourCustomizationRow.h"
#include "app/customisation/QLSpectrumChit.h"

#include <memory>

class QLFlexNode;
class QLHelpButton;
class QLInterfaceButton;

/** The "COLOURS" page of the preferences window: one row per colour of the `colours` tree in
    two columns, the spectrum and mini-waveform colours of `v5Prefs` below them, and a presets
    button with four fixed schemes, export and import of the scheme as a "colorPreset" file.
    Every change is written into the trees at once; the preferences model stores them and the
    views that listen follow. Owned by the preferences page; it owns its rows and controls. */
class QLColourCustomizationComponent : public juce::Component
{
public:
    explicit QLColourCustomizationComponent (juce::ValueTree colours);
    ~QLColourCustomizationComponent() override;

    /** The entries of the panel in order: "=" starts a column, "-" leaves a gap, anything else
        is a colour key. */
    static const juce::StringArray& getEntries();

    /** The ids of the presets menu: 1 to 4 the fixed schemes, then export and import. */
    enum MenuItem { v5Look = 1, v45Look = 2, lightTheme = 3, classicTheme = 4, exportColours = 256, importColours = 257 };

    /** Shows the presets menu (asynchronously); the choice goes to handleMenuChoice. */
    void showPresetsMenu();
    /** What a menu choice does; 0 (dismissed) does nothing. */
    void handleMenuChoice (int id);

    /** Writes one of the four schemes into the trees (no undo). */
    void applyPreset (int preset);
    /** Asks where to export and writes the scheme there (".txt" forced on the name). */
    void exportColourScheme();
    /** Asks for a scheme file and applies it. */
    void importColourScheme();

    /** The "colorPreset" document of the current scheme. */
    std::unique_ptr<juce::XmlElement> createPresetXml() const;
    /** Writes the document through a temporary file moved over the target, so a failed write
        leaves an existing file as it was; false when it failed. */
    bool writePreset (const juce::File& target) const;
    /** Applies a scheme file: `altRowColors` from its root, the attributes of its "colours"
        child into the colours tree. A file that does not parse changes nothing. */
    void applyPresetFile (const juce::File& file);

    const juce::OwnedArray<QLColourCustomizationRow>& getRows() const noexcept  { return rows; }
    QLSpectrumChit& getSpectrumChit() noexcept   { return *spectrumChit; }
    QLColourChit& getMiniChit() noexcept         { return *miniChit; }
    QLInterfaceButton& getPresetsButton() noexcept { return *presetsButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buildLayout();

    juce::ValueTree colours, v5Prefs;
    std::unique_ptr<QLHelpButton> helpButton;
    std::unique_ptr<QLInterfaceButton> presetsButton;
    juce::Label presetsLabel, spectrumLabel, miniLabel;
    juce::OwnedArray<QLColourCustomizationRow> rows;
    std::unique_ptr<QLSpectrumChit> spectrumChit;
    std::unique_ptr<QLColourChit> miniChit;
    std::unique_ptr<QLFlexNode, void (*) (QLFlexNode*)> root;

    JUCE_DECLARE_NON_COPYABLE (QLColourCustomizationComponent)
};
