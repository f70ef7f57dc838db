// The page drives recordings of the sampler's output through the recorder tree the main
// window's content hands it; the application controller records when "recState" turns true.

#include "sampler/pages/main/QLFerriteMainPage.h"

#include "platform/choosers/QLChooserPresenter.h"
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/pages/record/QLSamplerRecButton.h"
#include "widgets/buttons/QLInterfaceButton.h"

// Stops a running recording, or prepares and starts a new one, by writing the shared tree rather
// than calling the recorder. False means that nothing was started: the tree is invalid or no
// folder was chosen.
bool QLFerriteMainPage::toggleRecording()
{
    if (! recorderState.isValid())
        return false;

    if ((bool) recorderState.getProperty ("recState", false))
    {
        recorderState.setProperty ("source", "sampler", nullptr);
        // ValueTree listeners run inside this call, so after a paused recording
        // valueTreePropertyChanged still finds "pauseState" true and posts a deferred clear. The
        // next line clears it first, and the posted clear then changes nothing.
        recorderState.setProperty ("recState", false, nullptr);
        recorderState.setProperty ("pauseState", false, nullptr);
        return true;
    }

    const auto path = ferritePrefs.getProperty ("xferPath").toString();
    // The text is tested before a juce::File is built from it, because that constructor expects an
    // absolute path. An unset preference fails here too, as does a stored folder that has since
    // been deleted.
    if (! juce::File::isAbsolutePath (path) || ! juce::File (path).isDirectory())
    {
        QLChooserRequest request;
        request.title = "Please choose a path to save the recorded files";
        request.mode = QLChooserRequest::Mode::openFolders;
        const auto folder = QLChooserPresenter::chooseOne (request);
        // An empty File ends the attempt before the preferences or the recorder tree have been
        // touched.
        if (folder == juce::File())
            return false;
        ferritePrefs.setProperty ("xferPath", folder.getFullPathName(), nullptr);
    }

    recorderState.removeProperty ("enforceSR", nullptr);
    ferritePrefs.setProperty ("presetPath", processor.getPresetName(), nullptr);

    // The controller starts on "recState" and reads the others then: it goes last.
    recorderState.setProperty ("source", "sampler", nullptr);
    recorderState.setProperty ("pauseState", false, nullptr);
    recorderState.setProperty ("writeStems", (bool) ferritePrefs.getProperty ("writeStems", false), nullptr);
    recorderState.setProperty ("stemCount", processor.getNumSlots(), nullptr);
    recorderState.setProperty ("loadrec", (bool) ferritePrefs.getProperty ("loadrec", true), nullptr);
    recorderState.setProperty ("recState", true, nullptr);
    return true;
}

void QLFerriteMainPage::buttonClicked (juce::Button* button)
{
    // A failed start puts the button back to off. Without a notification, this does not come round
    // again as another click.
    if (button == recButton.get() && ! toggleRecording())
        recButton->setToggleState (false, juce::dontSendNotification);
}

void QLFerriteMainPage::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == ferritePrefs && property == juce::Identifier ("writeStems"))
    {
        if (recButton != nullptr)
            recButton->setStemsMode ((bool) ferritePrefs.getProperty ("writeStems", false));
        return;
    }

    if (! (recorderState.isValid() && tree == recorderState && property == juce::Identifier ("recState")))
        return;

    const bool recording = (bool) recorderState.getProperty ("recState", false);
    if (recording)
    {
        pauseButton->setEnabled (true);
        recordStateLabel->setText ("RECORDING", juce::dontSendNotification);
        // toggleRecording writes "source" before "recState", so the value read here already
        // belongs to the recording that is starting.
        if (recorderState.getProperty ("source").toString() == "sampler")
            processor.startMidiRecording();
    }
    else
    {
        // The pause switch writes the tree: while paused it is cleared after this change, so
        // that the tree's other listeners see "recState" before "pauseState".
        if (! (bool) recorderState.getProperty ("pauseState", false))
        {
            pauseButton->setToggleState (false, juce::dontSendNotification);
        }
        else
        {
            juce::Component::SafePointer<QLFerriteMainPage> self (this);
            juce::MessageManager::callAsync ([self]
            {
                // By the time this runs the page may be gone or a new recording may have begun.
                // Both are checked again, since a late clear would otherwise lift the pause of a
                // recording it was not posted for.
                if (self != nullptr && self->recorderState.isValid() && ! (bool) self->recorderState.getProperty ("recState", false))
                    self->recorderState.setProperty ("pauseState", false, nullptr);
            });
        }
        pauseButton->setEnabled (false);
        recordStateLabel->setText ({}, juce::dontSendNotification);
    }
    // The button follows the tree, so it is also right when something other than a click changed
    // "recState".
    recButton->setToggleState (recording, juce::dontSendNotification);
}
