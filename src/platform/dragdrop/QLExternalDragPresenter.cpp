/*
 * Routes file drags through one replaceable pointer: `current` gives the installed presenter, or
 * the production one while the pointer is null. An installed presenter is not owned and must
 * outlive its installation. Scoped installs nest, each remembering the pointer it replaced.
 */
#include "platform/dragdrop/QLExternalDragPresenter.h"

#include <atomic>

namespace
{
    std::atomic<QLExternalDragPresenter*> installedExternalDragPresenter { nullptr };

    QLJuceExternalDragPresenter& productionExternalDragPresenter()
    {
        static QLJuceExternalDragPresenter presenter;
        return presenter;
    }
}

QLExternalDragPresenter& QLExternalDragPresenter::current()
{
    if (auto* presenter = installedExternalDragPresenter.load())
        return *presenter;
    return productionExternalDragPresenter();
}

void QLExternalDragPresenter::install (QLExternalDragPresenter* presenter)
{
    installedExternalDragPresenter = presenter;
}

//==============================================================================
bool QLJuceExternalDragPresenter::dragFiles (const juce::StringArray& files, std::function<void()> whenDone)
{
    if (files.isEmpty())
        return false;
    // The `false` keeps the drag to copying, so the target may not move the originals.
    return juce::DragAndDropContainer::performExternalDragDropOfFiles (files, false, nullptr, std::move (whenDone));
}

//==============================================================================
bool QLRecordingExternalDragPresenter::dragFiles (const juce::StringArray& files, std::function<void()> whenDone)
{
    {
        // Held for the inner block only: a `whenDone` that calls `count` or `drags` would
        // otherwise lock the same non-recursive mutex twice.
        const std::lock_guard<std::mutex> held (lock);
        dragged.push_back (files);
    }
    if (whenDone)
        whenDone();
    return true;
}

std::vector<juce::StringArray> QLRecordingExternalDragPresenter::drags() const
{
    const std::lock_guard<std::mutex> held (lock);
    return dragged;
}

int QLRecordingExternalDragPresenter::count() const
{
    const std::lock_guard<std::mutex> held (lock);
    return (int) dragged.size();
}

//==============================================================================
QLScopedExternalDragPresenter::QLScopedExternalDragPresenter (QLExternalDragPresenter& presenter)
    : previous (installedExternalDragPresenter.load())
{
    QLExternalDragPresenter::install (&presenter);
}

QLScopedExternalDragPresenter::~QLScopedExternalDragPresenter()
{
    // Scopes must end in reverse order: if A ends before a later B, B's end puts A's presenter
    // back.
    QLExternalDragPresenter::install (previous);
}
