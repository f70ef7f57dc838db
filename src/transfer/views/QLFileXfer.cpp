/*
 * Converts one source at a time on a worker thread while a modal window shows the progress and
 * keeps the message loop going. transferFile prepares the conversion, enters the modal state,
 * starts the thread and then sits in waitForConversion. Change messages and the timer set
 * conversionEnded when the thread is gone, whereas Cancel and Escape end the modal state instead,
 * and that difference decides between a frame count and -1. The same window and conversion serve
 * file after file, so the end flags are reset before each start. The batch pie and count move just
 * when the caller uses setProgress.
 */
#include "transfer/views/QLFileXfer.h"

#include "app/branding/QLCustomization.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/displays/QLDialogPlacement.h"
#include "spotting/connectors/QLDAWSpot.h"
#include "widgets/components/indicators/QLPieProgress.h"
#include "widgets/labels/QLTextLabelComponent.h"

#include <boost/make_shared.hpp>

namespace
{
juce::Colour xferCustomColour (const char* name, juce::Colour fallback)
{
    if (auto customization = QLCustomization::getInstance())
        return customization->getCustomColour (name, fallback);
    return fallback;
}

void xferShowBox (const juce::String& title, const juce::String& text)
{
    QLAlert alert;
    alert.title = title;
    alert.text = text;
    alert.icon = QLAlert::Icon::none;
    alert.buttons = { "OK" };
    QLAlertPresenter::current().show (alert);
}
}

//==============================================================================
TransferReminder::TransferReminder (const juce::ValueTree& options)
{
    setName ("TransferReminder");
    // The background is stored under a progress bar colour id because paint looks it up by that
    // id; the two must change together. The window's own paint asks the look and feel for the same
    // id, so this setting does not affect it.
    setColour (juce::ProgressBar::foregroundColourId, xferCustomColour ("MainWindowBGColour", juce::Colour (0xff5c686e)));
    const auto textColour = xferCustomColour ("InterfaceTextColour", juce::Colours::white);
    setColour (juce::Label::textColourId, textColour);

    // One flag switches both the rate and the depth row to words, and the stored numbers are then
    // not shown.
    const bool sameAsSource = (bool) options.getProperty ("useSourceRateDepth", false);
    // The first text of a pair is both the label's component name and the key for getRowValue. The
    // colon is added to the visible text alone, so a lookup uses "Sample Rate", not "Sample
    // Rate:".
    const std::pair<const char*, juce::String> rows[] = {
        { "DAW", options.getProperty ("daw").toString() },
        { "Sample Rate", sameAsSource ? juce::String ("Same as source") : kilohertzText (options.getProperty ("sampleRate")) + " kHz" },
        { "Bit Depth", sameAsSource ? juce::String ("Same as source") : options.getProperty ("bitDepth").toString() + " bit" },
        { "File Type", options.getProperty ("fileType").toString() },
        { "Transfer Path", options.getProperty ("xferPath").toString() },
    };

    // Both arrays grow together, so index i is the same row in names and values; getRowValue and
    // resized depend on that.
    for (const auto& [rowName, value] : rows)
    {
        auto* name = names.add (new juce::Label (rowName, juce::String (rowName) + ":"));
        name->setFont (juce::Font (13.0f, juce::Font::bold));
        name->setJustificationType (juce::Justification::centredRight);
        name->setColour (juce::Label::textColourId, textColour);
        addAndMakeVisible (name);

        auto* shown = values.add (new juce::Label (juce::String (rowName) + " value", value));
        shown->setFont (juce::Font (13.0f));
        shown->setJustificationType (juce::Justification::centredLeft);
        shown->setColour (juce::Label::textColourId, textColour);
        addAndMakeVisible (shown);
    }

    shadower.setOwner (this);
}

TransferReminder::~TransferReminder() = default;

juce::String TransferReminder::kilohertzText (const juce::var& hertz)
{
    // Rounds to tenths of a kilohertz before choosing the decimals: 44100 gives 441, then 44.1
    // with one decimal; 48000 gives 480, then 48 with none; 22050 gives 220.5, which rounds to 221
    // and shows as 22.1.
    const double kilohertz = std::round ((double) hertz / 100.0) / 10.0;
    return juce::String (kilohertz, kilohertz == std::floor (kilohertz) ? 0 : 1);
}

juce::String TransferReminder::getRowValue (const juce::String& rowName) const
{
    for (int i = 0; i < names.size(); ++i)
        if (names[i]->getName() == rowName)
            return values[i]->getText();
    return {};
}

void TransferReminder::paint (juce::Graphics& g)
{
    g.setColour (findColour (juce::ProgressBar::foregroundColourId));
    g.fillRoundedRectangle (getLocalBounds().reduced (3).toFloat(), 6.0f);
}

void TransferReminder::resized()
{
    const int rowHeight = 16;
    auto area = getLocalBounds().reduced (6);
    for (int i = 0; i < names.size(); ++i)
    {
        // Five rows of 16 take 80 pixels from the top. If the area is lower than that,
        // removeFromTop hands out what is left and the last rows shrink to nothing.
        auto row = area.removeFromTop (rowHeight);
        names[i]->setBounds (row.removeFromLeft (100));
        row.removeFromLeft (5);
        values[i]->setBounds (row);
    }
}

void LineGraphicComponent::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::grey);
    g.drawHorizontalLine (getHeight() / 2, 0.0f, (float) getWidth());
}

//==============================================================================
QLFileXfer::Factory QLFileXfer::factory;

QLFileXfer::QLFileXfer (bool shouldAnnounce, const juce::ValueTree& transferOptions, std::shared_ptr<QLFileConversion> given)
    : juce::TopLevelWindow ("Transfer", true),
      announce (shouldAnnounce),
      options (transferOptions),
      conversion (std::move (given)),
      token (QLFileConversion::newTransferToken())
{
    // The copy keeps later edits of the caller's tree away from the conversion, while the options
    // member still refers to the shared tree. A conversion passed in keeps its own settings; the
    // options then feed just the reminder and getOptions.
    if (conversion == nullptr)
        conversion = std::make_shared<QLFileConversion> (announce, options.isValid() ? options.createCopy() : options);
    conversion->addChangeListener (this);

    reminder = std::make_unique<TransferReminder> (options);
    sourceLabel = std::make_unique<QLTextLabelComponent> (juce::String ("SourceFile") + ":", 14, juce::Font::bold,
                                                          juce::Justification::centred);
    // The bar keeps a reference to the progress member and polls it, so writing the member is
    // enough to move the bar, and the member must outlive it.
    progressBar = std::make_unique<juce::ProgressBar> (progress);
    pie = std::make_unique<QLPieProgress>();
    countLabel = std::make_unique<QLTextLabelComponent> ("Transferring 1 of 1", 13, juce::Font::bold,
                                                         juce::Justification::centred);
    line = std::make_unique<LineGraphicComponent>();
    cancelButton = std::make_unique<juce::TextButton> ("Cancel");
    cancelButton->addShortcut (juce::KeyPress (juce::KeyPress::escapeKey));
    cancelButton->addListener (this);
    // This also sets the height to 28. resized reads the fitted width back, so it has to be set
    // before setSize.
    cancelButton->changeWidthToFitText (28);

    for (auto* child : std::initializer_list<juce::Component*> { reminder.get(), sourceLabel.get(), progressBar.get(), pie.get(),
                                                                 countLabel.get(), line.get(), cancelButton.get() })
        addAndMakeVisible (child);

    // setSize calls resized at once, which dereferences the children, so all of them must exist by
    // now.
    setSize (850, 320);
    QLDialogPlacement::centreOver (*this, QLDialogPlacement::dialogParent());
    setVisible (true);
}

QLFileXfer::~QLFileXfer()
{
    stopTimer();
    if (isCurrentlyModal (false))
        leaveModalState();
    if (conversion != nullptr)
    {
        // The listener goes first so that no change message reaches a window being taken apart.
        // The -1 waits without limit for the thread to end; a conversion that was passed in may
        // live on after this window.
        conversion->removeChangeListener (this);
        conversion->stopThread (-1);
    }
    // The token counts this window among the transfers in progress until here.
    QLFileConversion::decrementTransferCount();
    token.reset();
    cancelButton.reset();
    line.reset();
    countLabel.reset();
    pie.reset();
    progressBar.reset();
    sourceLabel.reset();
    reminder.reset();
    conversion.reset();
}

boost::shared_ptr<QLFileXfer> QLFileXfer::create (bool transfer, const juce::ValueTree& transferOptions)
{
    // A factory may decline by returning null, and the standard window is then made.
    if (factory)
        if (auto made = factory (transfer, transferOptions))
            return made;

    return boost::make_shared<QLFileXfer> (transfer, transferOptions);
}

void QLFileXfer::setPlugIns (std::shared_ptr<QLPlugInSupport> chain)
{
    if (conversion != nullptr)
        conversion->setPlugIns (std::move (chain));
}

void QLFileXfer::setProgress (int done, int total)
{
    jassert (total > 0);
    // With 3 of 8 the pie stands at 0.375. A total of 0 asserts in debug builds and otherwise
    // shows an empty pie; the text shows both numbers as given, without limiting them.
    pie->setProgress (total > 0 ? juce::jlimit (0.0, 1.0, (double) done / (double) total) : 0.0);
    countLabel->setText ("Transferring " + juce::String (done) + " of " + juce::String (total));
}

juce::String QLFileXfer::getProgressText() const  { return countLabel->getText(); }
double QLFileXfer::getBatchProgress() const       { return pie->getProgress(); }
juce::String QLFileXfer::getSourceText() const    { return sourceLabel->getText(); }

juce::int64 QLFileXfer::transferFile (const juce::String& sourcePath, boost::shared_ptr<QLCFDictionary> metadata,
                                      const juce::String& destinationOverride, int transferOption)
{
    // Cleared before anything can fail, so an error or a cancel never leaves the previous file's
    // output in the list. The metadata is remembered even when the transfer fails.
    writtenFiles.clear();
    lastMetadata = metadata;

    // The metadata's path is for display alone; the conversion still gets sourcePath.
    const auto shownPath = metadata != nullptr && metadata->hasKey ("FilePath") ? metadata->getString ("FilePath") : sourcePath;
    {
        const juce::ScopedLock held (statusLock);
        // Long paths keep their end, where the file name is: 250 characters become "..." and the
        // last 200.
        statusText = juce::String ("SourceFile") + ":"
                     + (shownPath.length() > 200 ? "..." + shownPath.getLastCharacters (200) : shownPath);
        sourceLabel->setText (statusText);
    }

    // The first file of a held batch passes because heldModalEntered is still false. Afterwards a
    // missing modal state means that somebody ended it between two files.
    if (holdsModal && heldModalEntered && ! isCurrentlyModal (false))
        return -1;

    try
    {
        // Setup comes before the modal state is entered, so an error here has nothing to undo. In
        // a held batch the window simply stays modal for the next file.
        const auto error = conversion->setupSound (sourcePath, metadata, destinationOverride, transferOption);
        if (error.isNotEmpty())
        {
            xferShowBox ("Error", error);
            return 0;
        }

        // Both flags must be cleared before the thread starts. Left over from the previous file,
        // they would end the wait at once and report this file as finished.
        conversion->threadRunEnded = false;
        conversionEnded = false;
        if (! isCurrentlyModal (false))
        {
            // The last argument keeps the window from being deleted when the modal state ends,
            // since the caller owns it. From the second file of a held batch on, this block is
            // skipped.
            enterModalState (true, nullptr, false);
            heldModalEntered = holdsModal;
            // What a modal loop gives the focus back to when it ends: whatever has it now.
            focusBeforeModal = juce::Component::getCurrentlyFocusedComponent();
        }

        conversion->startThread (juce::Thread::Priority::highest);  // the old scale's 10
        startTimer (100);
        const bool completed = waitForConversion();
        // After a cancel the thread is still working: this asks it to stop and waits without
        // limit, so the conversion is idle before its result is read or the next file is set up.
        conversion->stopThread (-1);
        stopTimer();

        if (! holdsModal)
            leaveModalState();

        // Leaves before the file list is read, so a cancelled transfer reports no written files.
        if (! completed)
            return -1;

        const auto frames = (juce::int64) conversion->result.load();
        if (frames > 0)
            for (const auto& path : conversion->getTransferredFiles())
                writtenFiles.add (juce::File (path));
        return frames;
    }
    catch (const juce::String& text)
    {
        // The modal state ends before the message box opens, unless a batch holds it. A thrown
        // juce::String is itself the message; the handler below knows just the path. Both go on to
        // return 0.
        stopTimer();
        if (! holdsModal)
            leaveModalState();
        xferShowBox ("Exception Error", text);
        juce::Logger::writeToLog ("QLFileXfer Exception Error:" + text);
    }
    catch (...)
    {
        stopTimer();
        if (! holdsModal)
            leaveModalState();
        xferShowBox ("Unable to Open File", "The file " + sourcePath + " could not be opened.");
        juce::Logger::writeToLog ("Unable to Open File Exception:" + sourcePath);
    }
    return 0;
}

juce::int64 QLFileXfer::spotTransferredFiles (juce::int64 spotTime, QLDAWSpot& spotter)
{
    return conversion != nullptr ? conversion->spotTransferredFiles (spotTime, &spotter) : 0;
}

void QLFileXfer::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (conversion == nullptr)
        return;

    // Copies the worker's atomic value into the plain double that the progress bar reads on the
    // message thread.
    progress = (double) conversion->progress.load();

    // The conversion's last message comes as its thread ends: the window's wait ends then, not
    // at the timer's next tick, which would cost each file of a batch up to 100 ms. A thread
    // still on its way out is looked at again shortly.
    if (! conversionEnded && conversion->threadRunEnded.load())
    {
        if (! conversion->isThreadRunning())
        {
            stopTimer();
            conversionEnded = true;
        }
        else
        {
            // Replaces the 100 ms interval; timerCallback then sets the flag once the thread is
            // gone.
            startTimer (5);
        }
    }
}

bool QLFileXfer::waitForConversion()
{
    // Short slices of dispatching: a modal loop's 20 ms slice runs to its end after the thread
    // has, which would cost each file of a batch 10 ms on average. A message box over the
    // window leaves it modal beneath, so only the window's own modal state is looked at.
    auto* messages = juce::MessageManager::getInstance();
    // Passing false asks for the window anywhere in the modal stack, not just in front.
    while (! conversionEnded && isCurrentlyModal (false))
        if (! messages->runDispatchLoopUntil (2))
            break;   // the application quits

    // When Cancel and the end of the thread fall into the same slice, Cancel wins, because the
    // modal state is already gone. Quitting before the end also gives false.
    return conversionEnded && isCurrentlyModal (false);
}

void QLFileXfer::leaveModalState()
{
    // Cancel may already have ended the modal state; the focus is still given back below.
    if (isCurrentlyModal (false))
        exitModalState (1);

    if (auto* focused = focusBeforeModal.getComponent())
    {
        // Cleared before the focus moves, so a second call does not pull the focus back again. A
        // component that is hidden or blocked by another modal one is left alone.
        focusBeforeModal = nullptr;
        if (focused->isShowing() && ! focused->isCurrentlyBlockedByAnotherModalComponent())
            focused->grabKeyboardFocus();
    }
}

void QLFileXfer::holdModalState (bool shouldHold)
{
    holdsModal = shouldHold;
    // Cleared in both directions, so a new batch does not inherit an earlier cancel. Holding does
    // not enter the modal state here; the first transferFile does.
    heldModalEntered = false;
    if (! shouldHold)
        leaveModalState();
}

void QLFileXfer::timerCallback()
{
    if (conversion == nullptr || conversion->isThreadRunning())
    {
        // While the thread runs, a tick just restores the source line if its text differs. The
        // timer is started after the thread, so a tick that finds no thread running means that the
        // run is over.
        const juce::ScopedLock held (statusLock);
        if (sourceLabel->getText() != statusText)
            sourceLabel->setText (statusText);
        return;
    }

    stopTimer();
    conversionEnded = true;
}

void QLFileXfer::buttonClicked (juce::Button* button)
{
    // The exit value is not looked at; waitForConversion sees just that the modal state has ended.
    exitModalState (button->getCommandID());
}

void QLFileXfer::cancel()
{
    // triggerClick posts the click, so the modal state ends when the message loop delivers it, not
    // before this returns.
    cancelButton->triggerClick();
}

bool QLFileXfer::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        exitModalState (0);
        return true;
    }
    return juce::TopLevelWindow::keyPressed (key);
}

void QLFileXfer::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ProgressBar::foregroundColourId));
}

void QLFileXfer::resized()
{
    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;

    // The outer items refer to the nested boxes instead of copying them, so top and row must stay
    // alive, with their items, until performLayout.
    juce::FlexBox top;
    top.flexDirection = juce::FlexBox::Direction::column;
    top.items.add (juce::FlexItem (*reminder).withFlex (1.0f).withMaxWidth (400.0f).withWidth (400.0f));
    top.items.add (juce::FlexItem (*sourceLabel).withHeight (18.0f).withMaxWidth (400.0f).withWidth (400.0f));

    juce::FlexBox row;
    row.flexDirection = juce::FlexBox::Direction::row;
    row.items.add (juce::FlexItem (*pie).withWidth (20.0f).withHeight (20.0f));
    row.items.add (juce::FlexItem (*countLabel).withFlex (1.0f).withHeight (20.0f));

    // The top block takes what the fixed bands leave. At the initial height of 320, the inset
    // leaves 300 and the bands with their margins use 35, 40, 10 and 38, so 177 remain: 18 for the
    // source line and 159 for the reminder.
    column.items.add (juce::FlexItem (top).withFlex (1.0f).withAlignSelf (juce::FlexItem::AlignSelf::center).withWidth (400.0f));
    column.items.add (juce::FlexItem (*progressBar).withHeight (20.0f).withMargin (juce::FlexItem::Margin (15, 0, 0, 0)));
    column.items.add (juce::FlexItem (row).withHeight (20.0f).withMargin (juce::FlexItem::Margin (10, 0, 10, 0)));
    column.items.add (juce::FlexItem (*line).withHeight (10.0f));
    column.items.add (juce::FlexItem (*cancelButton).withHeight (28.0f).withWidth ((float) cancelButton->getWidth())
                          .withMargin (juce::FlexItem::Margin (10, 0, 0, 0)).withAlignSelf (juce::FlexItem::AlignSelf::center));
    column.performLayout (getLocalBounds().reduced (10));
}
