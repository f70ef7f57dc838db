#include "platform/choosers/QLChooserPresenter.h"

#include <atomic>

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
juce::Array<juce::File> QLJuceChooserPresenter::choose (const QLChooserRequest& request)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || ! mm->isThisTheMessageThread())
    {
        jassertfalse;   // only the message thread can wait for a chooser
        return {};
    }

#if JUCE_MODAL_LOOPS_PERMITTED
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
