#pragma once

#include "QLJuce.h"

#include "transfer/conversion/QLFileConversion.h"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <memory>

class QLCFDictionary;
class QLDAWSpot;
class QLPieProgress;
class QLTextLabelComponent;

/** The transfer settings in short, above the progress of the "Transfer" window: DAW, sample
    rate, bit depth, file type and transfer path. */
class TransferReminder : public juce::Component
{
public:
    explicit TransferReminder (const juce::ValueTree& options);
    ~TransferReminder() override;

    /** The value shown in the row of that name ("Sample Rate", ...); empty when there is none. */
    juce::String getRowValue (const juce::String& rowName) const;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** "48 kHz", "44.1 kHz": hertz in kilohertz with at most one decimal. */
    static juce::String kilohertzText (const juce::var& hertz);

private:
    juce::OwnedArray<juce::Label> names, values;
    juce::DropShadower shadower { juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x90), 2, {}) };
};

/** The separator line of the transfer window. */
class LineGraphicComponent : public juce::Component
{
public:
    void paint (juce::Graphics&) override;
};

/**
    The modal "Transfer" window in which interactive transfers run: one per batch, made by the
    controller (create; tests replace the factory), one transferFile per source. Each runs the
    window's QLFileConversion on its converter thread while the window shows the source file, a
    progress bar, a pie for the batch and "Transferring n of m", and offers Cancel (Escape).
*/
class QLFileXfer : public juce::TopLevelWindow,
                   private juce::ChangeListener,
                   private juce::Timer,
                   private juce::Button::Listener
{
public:
    /** announce: whether the conversion logs and announces its files; a conversion given is used
        for every file, else one is made over a copy of the options. Shows the window. */
    QLFileXfer (bool announce, const juce::ValueTree& options, std::shared_ptr<QLFileConversion> conversion = {});
    ~QLFileXfer() override;

    using Factory = std::function<boost::shared_ptr<QLFileXfer> (bool transferFiles, const juce::ValueTree& options)>;
    /** A transfer window from the factory, or a QLFileXfer when none is set. */
    static boost::shared_ptr<QLFileXfer> create (bool transferFiles, const juce::ValueTree& options);
    static Factory factory;

    /** The rack chain the transfers are processed with (null: none). */
    void setPlugIns (std::shared_ptr<QLPlugInSupport> chain);

    /** Pie done / total (limited to 0..1) and "Transferring <done> of <total>". */
    void setProgress (int done, int total);
    juce::String getProgressText() const;
    double getBatchProgress() const;
    /** The source-file line shown. */
    juce::String getSourceText() const;

    /** Converts one source. The frames written; -1 when cancelled; 0 after an error, which a
        message box reports. */
    virtual juce::int64 transferFile (const juce::String& sourcePath, boost::shared_ptr<QLCFDictionary> metadata,
                                      const juce::String& destinationOverride, int transferOption);

    /** Spots what the last transfer wrote (QLFileConversion::spotTransferredFiles). */
    virtual juce::int64 spotTransferredFiles (juce::int64 spotTime, QLDAWSpot& spotter);

    /** The files the last transfer wrote (empty after a failure). */
    const juce::Array<juce::File>& getWrittenFiles() const noexcept  { return writtenFiles; }
    boost::shared_ptr<QLCFDictionary> getLastMetadata() const  { return lastMetadata; }
    const juce::ValueTree& getOptions() const noexcept  { return options; }
    bool isTransferringFiles() const noexcept  { return announce; }
    std::shared_ptr<QLFileConversion> getConversion() const  { return conversion; }
    TransferReminder* getReminder() const noexcept  { return reminder.get(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    int getDesktopWindowStyleFlags() const override  { return 265; }
    bool keyPressed (const juce::KeyPress& key) override;

    /** Ends the running modal loop as the Cancel button does (tests, the Escape key). */
    void cancel();

    /** While held, the window stays modal from one transferFile to the next, so that a batch
        enters and leaves the modal state once: each entry and exit asks the window system
        whether the window shows, a round trip that stalls the message thread for as long as a
        busy display takes to answer. A Cancel between files of a held batch makes the next
        transferFile return -1 at once. Releasing (or the window's end) leaves the modal state
        and gives the keyboard focus back to where it was. */
    void holdModalState (bool shouldHold);

protected:
    juce::Array<juce::File> writtenFiles;
    boost::shared_ptr<QLCFDictionary> lastMetadata;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    void buttonClicked (juce::Button*) override;

    /** Dispatches messages until the conversion's thread has ended (true) or the modal state
        has ended (false: cancelled). */
    bool waitForConversion();
    void leaveModalState();

    bool announce;
    juce::ValueTree options;
    std::shared_ptr<QLFileConversion> conversion;
    QLFileConversion::TransferToken token;
    bool holdsModal = false;
    bool heldModalEntered = false;   // once ended (Cancel, Escape, anyone), the batch is cancelled
    bool conversionEnded = false;
    juce::Component::SafePointer<juce::Component> focusBeforeModal;
    juce::CriticalSection statusLock;
    juce::String statusText;
    double progress = 0.0;
    std::unique_ptr<TransferReminder> reminder;
    std::unique_ptr<QLTextLabelComponent> sourceLabel;
    std::unique_ptr<juce::ProgressBar> progressBar;
    std::unique_ptr<QLPieProgress> pie;
    std::unique_ptr<QLTextLabelComponent> countLabel;
    std::unique_ptr<LineGraphicComponent> line;
    std::unique_ptr<juce::TextButton> cancelButton;

    JUCE_DECLARE_NON_COPYABLE (QLFileXfer)
};
