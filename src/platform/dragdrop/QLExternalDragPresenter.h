#pragma once

#include "QLJuce.h"

#include <functional>
#include <mutex>
#include <vector>

/**
    The one place that hands files to the desktop's drag and drop (a drag out of the program
    into a DAW or a file manager), beside the alert and chooser presenters: the program uses
    JUCE's external file drag (XDND on Linux, copy only), tests install a recording presenter.

    On Linux the drag starts and `dragFiles` returns before the drop has happened; whatever must
    follow the drop goes into `whenDone`, which the production presenter calls when the drop
    ends and the recording one calls at once. Message thread only.
*/
class QLExternalDragPresenter
{
public:
    virtual ~QLExternalDragPresenter() = default;

    /** Starts a drag of `files` (copy only); false when no drag could be started, in which case
        `whenDone` is not called. */
    virtual bool dragFiles (const juce::StringArray& files, std::function<void()> whenDone) = 0;

    /** The installed presenter, or the production one when none is installed. */
    static QLExternalDragPresenter& current();
    /** Installs a presenter (not owned; null puts the production one back). */
    static void install (QLExternalDragPresenter* presenter);
};

/** The production presenter over juce::DragAndDropContainer::performExternalDragDropOfFiles. */
class QLJuceExternalDragPresenter final : public QLExternalDragPresenter
{
public:
    bool dragFiles (const juce::StringArray& files, std::function<void()> whenDone) override;
};

/** A presenter for tests: keeps each list of files it is given and ends each drag at once. */
class QLRecordingExternalDragPresenter final : public QLExternalDragPresenter
{
public:
    bool dragFiles (const juce::StringArray& files, std::function<void()> whenDone) override;

    std::vector<juce::StringArray> drags() const;
    int count() const;

private:
    mutable std::mutex lock;
    std::vector<juce::StringArray> dragged;
};

/** Installs a presenter for the lifetime of the object and puts the earlier one back after. */
class QLScopedExternalDragPresenter
{
public:
    explicit QLScopedExternalDragPresenter (QLExternalDragPresenter& presenter);
    ~QLScopedExternalDragPresenter();

private:
    QLExternalDragPresenter* previous;
    JUCE_DECLARE_NON_COPYABLE (QLScopedExternalDragPresenter)
};
