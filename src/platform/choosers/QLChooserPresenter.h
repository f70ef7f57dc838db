#pragma once

#include "QLJuce.h"

#include <mutex>
#include <vector>

/** What a file or folder chooser asks for: its title, the folder (or file) it starts in, the
    wildcard patterns ("*.wav;*.aif"), whether it picks files or folders, opens or saves, and
    whether more than one may be picked. `native` chooses the system's dialog over JUCE's own,
    which some commands need (folders on some desktops, previews). */
struct QLChooserRequest
{
    enum class Mode { openFiles, openFolders, save };

    juce::String title;
    juce::File initialLocation;
    juce::String patterns;
    Mode mode = Mode::openFiles;
    bool multiple = false;
    bool native = true;
    /** Saving only: warn before replacing an existing file. */
    bool warnAboutOverwriting = true;
};

/**
    The one place that puts file and folder choosers in front of the user, beside the alert
    presenter: the program shows juce::FileChooser, tests install a recording presenter that
    answers at once with the files they set.

    `choose` waits for the answer and returns the chosen files, empty when the user cancelled;
    the production presenter runs a modal loop, so only the message thread may ask.
*/
class QLChooserPresenter
{
public:
    virtual ~QLChooserPresenter() = default;

    virtual juce::Array<juce::File> choose (const QLChooserRequest& request) = 0;

    /** The installed presenter, or the production one when none is installed. */
    static QLChooserPresenter& current();
    /** Installs a presenter (not owned; null puts the production one back). */
    static void install (QLChooserPresenter* presenter);

    /** One file or folder; a default File when cancelled. */
    static juce::File chooseOne (const QLChooserRequest& request);
};

/** The production presenter: the system's dialog through juce::FileChooser where one is asked
    for and to be had, otherwise JUCE's own file browser in a dialog that the keyboard alone can
    answer. A chooser that names no place starts in the folder the last one was answered in while
    that exists, else in the user's home. */
class QLJuceChooserPresenter final : public QLChooserPresenter
{
public:
    juce::Array<juce::File> choose (const QLChooserRequest& request) override;

private:
    static juce::Array<juce::File> chooseFrom (const QLChooserRequest& request);
    static juce::Array<juce::File> chooseInOwnDialog (const QLChooserRequest& request);

    juce::File lastFolderUsed;
};

/** A presenter for tests: keeps every request it is given and answers with the files set by
    `setAnswer` (none, a cancel, by default). */
class QLRecordingChooserPresenter final : public QLChooserPresenter
{
public:
    juce::Array<juce::File> choose (const QLChooserRequest& request) override;

    void setAnswer (const juce::Array<juce::File>& files);
    std::vector<QLChooserRequest> requests() const;
    int count() const;

private:
    mutable std::mutex lock;
    std::vector<QLChooserRequest> asked;
    juce::Array<juce::File> answer;
};

/** Installs a presenter for the lifetime of the object and puts the earlier one back after. */
class QLScopedChooserPresenter
{
public:
    explicit QLScopedChooserPresenter (QLChooserPresenter& presenter);
    ~QLScopedChooserPresenter();

private:
    QLChooserPresenter* previous;
    JUCE_DECLARE_NON_COPYABLE (QLScopedChooserPresenter)
};
