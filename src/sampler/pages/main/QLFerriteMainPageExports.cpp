// What the page's two drag handles hand out (a render of the patch, a REAPER project of the
// slots' regions), what happens after their drops, and the page's minimise and preset-panel
// size handlers.

#include "sampler/pages/main/QLFerriteMainPage.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/flex/QLFlexNode.h"
#include "platform/launcher/QLLauncher.h"
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/engine/slot/QLSynthesiser.h"
#include "sampler/pages/render/QLRenderHand.h"
#include "sampler/presets/ids/QLHashID.h"
#include "spotting/connectors/QLDAWSpot.h"
#include "spotting/connectors/QLProcess.h"
#include "spotting/connectors/QLReaperProjRender.h"
#include "widgets/components/toolbars/QLMinimizeOver.h"
#include "widgets/layout/QLYogaResizableLayoutBar.h"

#include <cmath>

namespace
{
/** A hook the player should have installed is not there: a programming error, logged. */
void logMissingExportHook (const char* name)
{
    // The log line is written in release builds too, where jassertfalse does not stop the program.
    juce::Logger::writeToLog (juce::String ("Assertion: ") + name + " is not set (" + __FILE__ + ")");
    jassertfalse;
}

// Tells the user why a render drag was refused. prepareRenderFiles calls it for the states the
// user can switch off, and stays silent for its other refusals.
void showRenderBlocker (const juce::String& title, const juce::String& text)
{
    QLAlertPresenter::showMessage (title, text, QLAlert::Icon::none);
}

/** The part of a path after its last "/" or "\". */
juce::String lastPathPart (const juce::String& path)
{
    // The second cut works on the result of the first, and a cut that finds no separator returns
    // the text whole, so mixed separators work: "Kits/Soft\Piano" becomes "Soft\Piano", then
    // "Piano".
    return path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
}
}

//==============================================================================
void QLFerriteMainPage::installExportHandlers()
{
    // The handlers are stored in other objects and may outlive the page. The SafePointer turns
    // null when the page is deleted, so each handler tests it before touching a member.
    juce::Component::SafePointer<QLFerriteMainPage> self (this);

    renderHand->prepareFiles = [self] (bool) -> std::shared_ptr<juce::StringArray>
    {
        return self != nullptr ? self->prepareRenderFiles() : nullptr;
    };
    // The dropped list is ignored here because the DAW comes from a preference. The REAPER handler
    // below passes its list on, since activateReaper may need the path.
    renderHand->filesDragged = [self] (const juce::StringArray&)
    {
        if (self != nullptr)
            self->activateChosenDaw();
    };
    reaperHand->prepareFiles = [self] (bool) -> std::shared_ptr<juce::StringArray>
    {
        return self != nullptr ? self->exportReaperProject() : nullptr;
    };
    reaperHand->filesDragged = [self] (const juce::StringArray& dropped)
    {
        if (self != nullptr)
            self->activateReaper (dropped);
    };

    minimiseOverlay->onToggle = [self] (bool minimise)
    {
        if (self != nullptr)
            self->setMinimised (minimise);
    };

    layoutBar->moved.connect ([self]
    {
        if (self == nullptr || self->presetNode == nullptr)
            return;
        // A Yoga node whose grow was never set can report NaN, hence the finite test. Zero and
        // negative values are kept out of the preference as well, so the last usable share stays
        // stored.
        const float grow = self->presetNode->getFlexGrow();
        if (std::isfinite (grow) && grow > 0.0f)
            self->ferritePrefs.setProperty ("presetGrow", (double) grow, nullptr);
    });
}

void QLFerriteMainPage::forwardTransferredFile (const juce::String& path)
{
    // juce::File expects an absolute path, so a relative or empty one is dropped before a File is
    // built from it.
    if (! juce::File::isAbsolutePath (path))
        return;
    if (openTransferredFile)
        openTransferredFile (juce::File (path));
    else
        logMissingExportHook ("openTransferredFile");
}

//==============================================================================
std::shared_ptr<juce::StringArray> QLFerriteMainPage::prepareRenderFiles()
{
    // The two refusals that need explaining come first, each with its message. Having no sound at
    // all ends the drag quietly afterwards.
    if (processor.anySlotReleaseTriggered())
    {
        showRenderBlocker ("Release Trigger", "One of your slots has release triggers enabled which makes this function incompatible");
        return nullptr;
    }
    if (processor.anySlotLooping())
    {
        showRenderBlocker ("Looping on", "One of your slots has looping on which makes this function incompatible");
        return nullptr;
    }
    if (! processor.anySlotHasSound())
        return nullptr;

    // Only slot 0 supplies the properties, taken from the sound it plays now (index -1). They are
    // cloned, so the receiver can change them without altering the loaded sound. If the slot, its
    // sound or the metadata is absent, the pointer stays null and the recording is still
    // requested.
    std::shared_ptr<QLCFDictionary> properties;
    if (auto* first = processor.getSlot (0))
        if (auto attributes = first->getSoundForIndex (-1); attributes != nullptr && attributes->metadata != nullptr)
            properties = attributes->metadata->clone();

    // The signal's answer can be unset, an empty File or a path where nothing was written. All
    // three count as no render.
    const auto answer = processor.recordingFileSignal (properties);
    if (! answer || *answer == juce::File() || ! answer->existsAsFile())
        return nullptr;
    return std::make_shared<juce::StringArray> (answer->getFullPathName());
}

void QLFerriteMainPage::activateChosenDaw()
{
    // Posted to the message loop, so the switch of application happens after the drop callback has
    // returned. The lambda captures nothing from the page and can run even if the page has gone.
    juce::MessageManager::callAsync ([]
    {
        // This Value is bound to the "daw" property, so an assignment through it changes the
        // stored preference. The text is read only after selectRunningDAW, to pick up whatever
        // that call leaves in it.
        auto choice = QLApplication::getInstance()->valuePrefs.getPropertyAsValue ("daw", nullptr);
        selectRunningDAW (choice);
        QLDAWSpot::createSpotter (choice.toString())->activate();
    });
}

// Makes one track per child of the items tree, in order, numbered from 1. It only builds the tree;
// exportReaperProject writes it to disk.
juce::ValueTree QLFerriteMainPage::buildReaperProject() const
{
    auto project = QLReaperProjRender::writeProject ((int) processor.getSampleRate());
    const auto items = processor.createItemsTree();
    for (int i = 0; i < items.getNumChildren(); ++i)
    {
        const auto child = items.getChild (i);
        auto track = QLReaperProjRender::addTrack (project, "Fe88-" + juce::String (i + 1));
        if ((bool) child.getProperty ("muted", false))
            track.setProperty ("muted", true, nullptr);

        // A child without "pAttribs" gives an invalid tree, whose properties all read as the
        // defaults below: pitch 1, the whole range from 0 to 1, and an empty source path.
        const auto attributes = child.getChildWithName ("pAttribs");
        const float pitch = (float) attributes.getProperty ("Pitch", 1.0);
        const float playbackPitch = (float) child.getProperty ("playbackpitch", 0.0f);
        const bool reversed = (bool) child.getProperty ("reversed", false);
        const float in = (float) (double) attributes.getProperty ("InPoint", 0.0);
        const float out = (float) (double) attributes.getProperty ("OutPoint", 1.0);

        const juce::String source = attributes.getProperty ("sourcePath").toString();
        // The track has already been added, so an item without a usable source leaves an empty
        // track and the later ones keep numbers that match their position in the items tree.
        if (! juce::File::isAbsolutePath (source))
        {
            juce::Logger::writeToLog ("REAPER export: no source for track Fe88-" + juce::String (i + 1));
            continue;
        }

        // In and out are fractions of the source. For a reversed item they are mirrored about the
        // middle and swapped, so start stays below end: 0.2 to 0.7 becomes 1 - 0.7 = 0.3 to 1 -
        // 0.2 = 0.8.
        auto item = QLReaperProjRender::buildTracks (track, juce::File (source), reversed ? 1.0f - out : in,
                                                     reversed ? 1.0f - in : out,
                                                     (float) (double) child.getProperty ("startOffset", 0.0),
                                                     (float) (double) child.getProperty ("stopOffset", 1.0), pitch,
                                                     playbackPitch);
        if (reversed)
            item.setProperty ("reversed", true, nullptr);
        item.setProperty ("position", child.getProperty ("delay", 0.0), nullptr);
        item.setProperty ("gain", child.getProperty ("gain", 1.0f), nullptr);
    }
    return project;
}

std::shared_ptr<juce::StringArray> QLFerriteMainPage::exportReaperProject()
{
    const auto library = getLibraryFolder();
    if (library == juce::File() || ! library.isDirectory())
        return nullptr;

    // The export folder sits beside the library folder, not inside it, and is created on first
    // use.
    const auto folder = library.getParentDirectory().getChildFile ("FERRITE TO REAPER");
    if (! folder.isDirectory() && ! folder.createDirectory())
    {
        juce::Logger::writeToLog ("REAPER export: unable to create " + folder.getFullPathName());
        return nullptr;
    }

    juce::String base ("ferriteexport");
    const auto preset = processor.getPresetName();
    if (preset.isNotEmpty())
        base = lastPathPart (preset);

    // Captures base by reference and reads the clock at each call, so calling it again later can
    // give a different name.
    auto nameNow = [&base] { return base + "_" + QLHashID::encodeNumber ((std::uint64_t) juce::Time::currentTimeMillis()) + ".rpp"; };
    auto file = folder.getChildFile (nameNow());
    // The name varies only with the millisecond clock, so a clash is resolved by waiting a
    // millisecond and naming again. Existing exports are not overwritten.
    while (file.exists())
    {
        juce::Thread::sleep (1);
        file = folder.getChildFile (nameNow());
    }

    // The project is built only once a free file name is settled. The path is handed out only if
    // the writer reports success and the file is really there.
    const auto project = buildReaperProject();
    if (! QLReaperProjRender::writeToFile (project, file) || ! file.existsAsFile())
    {
        juce::Logger::writeToLog ("REAPER export: unable to write " + file.getFullPathName());
        return nullptr;
    }
    return std::make_shared<juce::StringArray> (file.getFullPathName());
}

void QLFerriteMainPage::activateReaper (const juce::StringArray& dropped)
{
    // Empty text means that REAPER is not running; the dropped project is then shown in the file
    // browser instead.
    const auto reaper = selectReaperIfRunning().toString();
    if (reaper.isNotEmpty())
    {
        juce::MessageManager::callAsync ([reaper] { QLDAWSpot::createSpotter (reaper)->activate(); });
        return;
    }

    // Indexing an empty StringArray yields an empty string, which the absolute path test below
    // rejects.
    const auto first = dropped[0];
    juce::MessageManager::callAsync ([first]
    {
        if (juce::File::isAbsolutePath (first))
            QLLauncher::current().revealFile (juce::File (first));
    });
}

//==============================================================================
void QLFerriteMainPage::setMinimised (bool minimise)
{
    auto editor = ferritePrefs.getOrCreateChildWithName ("editor", nullptr);
    editor.setProperty ("state", minimise, nullptr);
    auto* slot = processor.getSlot ((int) currentSlot.getValue());

    if (minimise)
    {
        // The size has to be stored before setSize changes it. A height of 70 or less is the
        // collapsed one and is not stored, so minimising twice keeps the full height: 1200 x 900
        // shrinks to 1200 x 70 and still restores to 900.
        editor.setProperty ("width", getWidth(), nullptr);
        if (getHeight() > 70)
            editor.setProperty ("height", getHeight(), nullptr);
        setSize (getWidth(), 70);
        if (slot != nullptr)
            slot->getHolder().closePluginEditors (false);
        return;
    }

    // The defaults apply when no size was ever stored. The page is resized and brought forward
    // before the current slot's plug-in editors are shown again.
    setSize ((int) editor.getProperty ("width", 1200), (int) editor.getProperty ("height", 900));
    toFront (true);
    if (slot != nullptr)
        slot->getHolder().showActivePluginEditors (this);
}
