#include "platform/choosers/QLChooserPresenter.h"

#include "platform/displays/QLDialogPlacement.h"
#include "platform/focus/QLFocusRings.h"
#include "platform/focus/QLKeyboardHandover.h"

#include <atomic>
#include <memory>

namespace
{
    std::atomic<QLChooserPresenter*> installedChooserPresenter { nullptr };

    QLJuceChooserPresenter& productionChooserPresenter()
    {
        static QLJuceChooserPresenter presenter;
        return presenter;
    }
}

QLChooserPresenter& QLChooserPresenter::current()
{
    if (auto* presenter = installedChooserPresenter.load())
        return *presenter;
    return productionChooserPresenter();
}

void QLChooserPresenter::install (QLChooserPresenter* presenter)
{
    installedChooserPresenter = presenter;
}

juce::File QLChooserPresenter::chooseOne (const QLChooserRequest& request)
{
    auto single = request;
    single.multiple = false;
    auto files = current().choose (single);
    return files.isEmpty() ? juce::File() : files.getFirst();
}

//==============================================================================
#if JUCE_MODAL_LOOPS_PERMITTED
namespace
{
    /** The browser's file-name field (its one direct child that is a text editor). */
    juce::TextEditor* fileNameField (juce::FileBrowserComponent& browser)
    {
        for (auto* child : browser.getChildren())
            if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
                return editor;
        return nullptr;
    }
}

// The dialog juce::FileChooser builds for its own (non-native) chooser, built here so that the
// keyboard alone can answer it: the file-name field has the keys when the box opens (JUCE's
// default focus is the dialog window itself, where typing does nothing), Escape there cancels,
// and when folders are chosen, Return on a typed folder (or on an empty field, the folder shown)
// chooses it rather than only showing it, with no way on from there but the mouse or Tab.
juce::Array<juce::File> QLJuceChooserPresenter::chooseInOwnDialog (const QLChooserRequest& request)
{
    using Browser = juce::FileBrowserComponent;
    int flags = 0;
    switch (request.mode)
    {
        case QLChooserRequest::Mode::openFiles:
            flags = Browser::openMode | Browser::canSelectFiles | (request.multiple ? Browser::canSelectMultipleItems : 0);
            break;
        case QLChooserRequest::Mode::openFolders:
            flags = Browser::openMode | Browser::canSelectDirectories;
            break;
        case QLChooserRequest::Mode::save:
            flags = Browser::saveMode | Browser::canSelectFiles | (request.warnAboutOverwriting ? Browser::warnAboutOverwriting : 0);
            break;
    }

    const bool folders = request.mode == QLChooserRequest::Mode::openFolders;
    const auto patterns = request.patterns.containsNonWhitespaceChars() ? request.patterns : juce::String ("*");
    juce::WildcardFileFilter filter (folders ? juce::String() : patterns, folders ? "*" : juce::String(), {});
    Browser browser (flags, request.initialLocation, &filter, nullptr);
    juce::FileChooserDialogBox box (request.title, {}, browser, (flags & Browser::warnAboutOverwriting) != 0,
                                    browser.findColour (juce::AlertWindow::backgroundColourId), nullptr);

    // A field made read-only (several files may be picked) leaves the keys to the list.
    auto* field = fileNameField (browser);
    juce::Component* keys = field != nullptr && ! field->isReadOnly() ? field
                                                                      : dynamic_cast<juce::Component*> (browser.getDisplayComponent());
    if (keys != nullptr)
    {
        // A dialog window that takes no keys itself hands them, the moment its window has the
        // system's focus, to its first control in focus order: this one. The handover below is
        // for a window manager that gave the focus before the framework asked.
        keys->setExplicitFocusOrder (1);
        box.setWantsKeyboardFocus (false);
    }

    // The field keeps Escape from the Cancel button's shortcut while it has the keys.
    if (field != nullptr)
        field->onEscapeKey = [&box] { box.exitModalState (0); };

    if (folders && field != nullptr)
    {
        auto browsersOwn = field->onReturnKey;
        field->onReturnKey = [&box, &browser, field, browsersOwn]
        {
            const auto typed = field->getText().trim();
            const bool choosesAFolder = typed.isEmpty() || browser.getRoot().getChildFile (typed).isDirectory();
            if (browsersOwn)
                browsersOwn();
            if (choosesAFolder && field->getText().isEmpty() && browser.getRoot().isDirectory())
                box.exitModalState (1);
        };
    }

    // A typed path to a file answers the box with that file, as a typed name does: the browser
    // itself only shows the file's folder with the name selected, and waits for a second Return.
    if (! folders && field != nullptr && ! field->isReadOnly())
    {
        const bool saving = request.mode == QLChooserRequest::Mode::save;
        auto browsersOwn = field->onReturnKey;
        field->onReturnKey = [&browser, field, browsersOwn, saving]
        {
            const auto typed = field->getText().trim();
            const auto target = browser.getRoot().getChildFile (typed);
            const bool aPathToAFile = typed.containsChar (juce::File::getSeparatorChar()) && ! target.isDirectory()
                                      && (saving ? target.getParentDirectory().isDirectory() : target.existsAsFile());
            if (browsersOwn)
            {
                browsersOwn();
                if (aPathToAFile && field->getText() == target.getFileName())
                    browsersOwn();
            }
        };
    }

    QLFocusRings::ringControls (box);
    // At its own size, over the window it was asked from, made where it goes (a box made at the
    // screen's corner and moved there could be sent back to the corner by a late notice).
    box.centreWithDefaultSize (nullptr);
    QLDialogPlacement::centreOver (box, QLDialogPlacement::dialogParent());
    box.setVisible (true);
    if (keys != nullptr)
        QLKeyboardHandover::give (*keys);
    const bool chosen = box.runModalLoop() != 0;
    box.setVisible (false);

    juce::Array<juce::File> files;
    if (chosen)
        for (int i = 0; i < browser.getNumSelectedFiles(); ++i)
            files.add (browser.getSelectedFile (i));
    return files;
}
#endif

namespace
{
/** Where a chooser starts: where it was asked to, else the folder the last chooser was answered
    in while it exists, else the user's home. */
juce::File startingLocation (const juce::File& asked, const juce::File& lastFolderUsed)
{
    if (asked != juce::File())
        return asked;
    if (lastFolderUsed.isDirectory())
        return lastFolderUsed;
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

/** The folder an answer was given in: the folder chosen, or the first file's folder. */
juce::File folderOfAnswer (const juce::Array<juce::File>& chosen, QLChooserRequest::Mode mode)
{
    if (chosen.isEmpty())
        return {};
    return mode == QLChooserRequest::Mode::openFolders ? chosen.getFirst() : chosen.getFirst().getParentDirectory();
}
}

juce::Array<juce::File> QLJuceChooserPresenter::choose (const QLChooserRequest& asked)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || ! mm->isThisTheMessageThread())
    {
        jassertfalse;   // only the message thread can wait for a chooser
        return {};
    }

    // A chooser that names no place starts in the folder the last one was answered in, else in
    // the home (the framework's would start in the program's working folder).
    auto request = asked;
    request.initialLocation = startingLocation (asked.initialLocation, lastFolderUsed);
    const auto chosen = chooseFrom (request);
    if (const auto folder = folderOfAnswer (chosen, request.mode); folder.isDirectory())
        lastFolderUsed = folder;
    return chosen;
}

juce::Array<juce::File> QLJuceChooserPresenter::chooseFrom (const QLChooserRequest& request)
{
#if JUCE_MODAL_LOOPS_PERMITTED
    // Where no system dialog is to be had (no zenity or kdialog), JUCE would fall back to the
    // same dialog of its own, without the keyboard.
    if (! request.native || ! juce::FileChooser::isPlatformDialogAvailable())
        return chooseInOwnDialog (request);

    juce::FileChooser chooser (request.title, request.initialLocation, request.patterns, request.native);
    bool chosen = false;
    switch (request.mode)
    {
        case QLChooserRequest::Mode::openFiles:
            chosen = request.multiple ? chooser.browseForMultipleFilesToOpen() : chooser.browseForFileToOpen();
            break;
        case QLChooserRequest::Mode::openFolders:
            chosen = chooser.browseForDirectory();
            break;
        case QLChooserRequest::Mode::save:
            chosen = chooser.browseForFileToSave (request.warnAboutOverwriting);
            break;
    }
    return chosen ? chooser.getResults() : juce::Array<juce::File>();
#else
    juce::ignoreUnused (request);
    return {};
#endif
}

//==============================================================================
juce::Array<juce::File> QLRecordingChooserPresenter::choose (const QLChooserRequest& request)
{
    std::lock_guard<std::mutex> guard (lock);
    asked.push_back (request);
    if (! request.multiple && answer.size() > 1)
        return { answer.getFirst() };
    return answer;
}

void QLRecordingChooserPresenter::setAnswer (const juce::Array<juce::File>& files)
{
    std::lock_guard<std::mutex> guard (lock);
    answer = files;
}

std::vector<QLChooserRequest> QLRecordingChooserPresenter::requests() const
{
    std::lock_guard<std::mutex> guard (lock);
    return asked;
}

int QLRecordingChooserPresenter::count() const
{
    std::lock_guard<std::mutex> guard (lock);
    return (int) asked.size();
}

//==============================================================================
QLScopedChooserPresenter::QLScopedChooserPresenter (QLChooserPresenter& presenter)
    : previous (installedChooserPresenter.exchange (&presenter))
{
}

QLScopedChooserPresenter::~QLScopedChooserPresenter()
{
    installedChooserPresenter = previous;
}
