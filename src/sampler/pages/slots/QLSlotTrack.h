#pragma once

#include "QLJuce.h"
#include "sampler/panels/base/QLFXBase.h"

#include <boost/signals2/connection.hpp>

#include <optional>
#include <memory>

class QLCFDictionary;
class QLFlexNode;
class QLInterfaceButton;
class QLSamplerMidiDesignator;
class QLSamplerSlider;
class QLSideChainComponent;
class QLSoloButton;
class QLVUMeterComponent;

/**
    One slot's strip in the side panel's slot list: number tab, sound name and artwork, two level
    meters, volume, mute, solo and release trigger, the MIDI controller choice, the side-chain
    control and the menu of earlier sounds. A click makes the slot current; sound files and the
    sampler's own transfers dropped on it load into the slot (a split set's channels together).
    Owned by the slot list. Message thread only.
*/
class QLSlotTrack : public QLFXBase,
                    private juce::Value::Listener,
                    public juce::FileDragAndDropTarget,
                    public juce::DragAndDropTarget,
                    private juce::ValueTree::Listener,
                    public juce::SettableTooltipClient
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void slotSelectionChanged (QLSlotTrack* strip, bool selected) = 0;
        virtual void slotDropHighlightChanged (QLSlotTrack* strip, bool highlighted) = 0;
    };

    QLSlotTrack (QLLayerParameterHolder& layer, juce::ApplicationCommandManager* commands);
    ~QLSlotTrack() override;

    void addListener (Listener* listener);
    void setSelected (bool selected, bool notify);
    bool isSelected() const noexcept  { return selected; }
    void setDropHighlight (bool highlighted);
    bool isDropHighlighted() const noexcept  { return dropHighlight; }
    void updateMeters();
    void refreshToggles();

    /** What a drop of files loads: the file, and for a split set's channels the set's first
        channel file with the dropped channels' bits (A1 is bit 0). */
    struct FileDrop
    {
        juce::File file;
        juce::BigInteger channels;
        bool channelDrop = false;
    };
    /** Reads a drop of files (an "Unmatched Drag:" of mixed sets is logged and loads its first file). */
    static FileDrop resolveFileDrop (const juce::StringArray& files);

    /** The size artwork of w x h is shown at (fits 60 x 60, proportions kept). */
    static juce::Point<int> pictureSizeFor (int width, int height);
    /** The artwork the strip draws for its sound; invalid when it has none or it cannot be read. */
    juce::Image getPicture();
    int getNumPictureDecodes() const noexcept  { return pictureDecodes; }
    std::shared_ptr<QLCFDictionary> getSoundRecord() const  { return soundRecord; }
    /** The record of the sound the slot plays (name, artwork); the strip reads it from the slot
        when the slot's sound changes. */
    void setSoundRecord (std::shared_ptr<QLCFDictionary> record);

    QLInterfaceButton& getHistoryButton() const noexcept  { return *historyButton; }
    QLVUMeterComponent& getMeter (int channel) const noexcept  { return channel == 0 ? *meterLeft : *meterRight; }

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void childBoundsChanged (juce::Component*) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    void buttonClicked (juce::Button*) override;

private:
    // the slot number's and the sound name's faces
    juce::Font volter, oswaldRegular;
    void valueChanged (juce::Value&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void parameterChanged (const juce::String& id);
    void layoutBottomRow();
    void showHistoryMenu();
    void notifyDropHighlight (bool highlighted);
    void readSoundRecord();

    std::unique_ptr<QLSoloButton> muteButton, soloButton, releaseButton;
    std::unique_ptr<QLSamplerSlider> volumeSlider;
    std::unique_ptr<QLVUMeterComponent> meterLeft, meterRight;
    std::unique_ptr<QLInterfaceButton> historyButton;
    std::unique_ptr<QLSideChainComponent> sideChain;
    std::unique_ptr<QLSamplerMidiDesignator> midiDesignator;
    bool selected = false;
    juce::Array<Listener*> listeners;
    boost::signals2::scoped_connection parameterConnection;
    juce::Value hasSoundValue, currentNoteValue;
    std::shared_ptr<QLCFDictionary> soundRecord;
    // The artwork read for the picture hash `pictureHash` (none read without one); an invalid
    // image remembers a picture that cannot be read.
    std::optional<juce::String> pictureHash;
    juce::Image picture;
    int pictureDecodes = 0;
    bool dropHighlight = false;
    juce::ValueTree historyTree;
    juce::ApplicationCommandManager* commandManager;
    QLFlexNode* bottomRow = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QLSlotTrack)
    JUCE_DECLARE_NON_COPYABLE (QLSlotTrack)
};
