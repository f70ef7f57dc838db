#include "tags/multitags/QLMultiTagBrowserBase.h"

QLMultiTagBrowserBase::QLMultiTagBrowserBase()
    : juce::Thread ("multitagbrowser")
{
}

QLMultiTagBrowserBase::~QLMultiTagBrowserBase()
{
    stopThread (3000);
    cancelPendingUpdate();
}

void QLMultiTagBrowserBase::run()
{
    loadSelection();
    // The update is posted as the last step; handleAsyncUpdate waits for the thread to be gone.
    triggerAsyncUpdate();
}

void QLMultiTagBrowserBase::handleAsyncUpdate()
{
    // The update can arrive while the worker is still leaving run(): wait for it briefly, and
    // look again later rather than lose the end of the load.
    if (isThreadRunning() && ! waitForThreadToExit (1000))
    {
        triggerAsyncUpdate();
        return;
    }

    loadingFinished();
}

void QLMultiTagBrowserBase::setProvider (boost::shared_ptr<MultiTagDBProvider>)
{
    jassertfalse;   // the panel supplies this
}

void QLMultiTagBrowserBase::removeSelectedTag (const juce::var&) {}
void QLMultiTagBrowserBase::showFamily (int) {}
void QLMultiTagBrowserBase::loadingFinished() {}
void QLMultiTagBrowserBase::loadingStarted() {}
void QLMultiTagBrowserBase::loadSelection() {}
void QLMultiTagBrowserBase::addSelectedTag (const juce::var&) {}
void QLMultiTagBrowserBase::resultsChanged (boost::shared_ptr<juce::BigInteger>) {}

juce::var QLMultiTagBrowserBase::suggestFor (const juce::String& text)
{
    if (provider == nullptr || isBusy())
        return {};

    jassert (provider->suggestTags);
    if (! provider->suggestTags)
        return {};

    return provider->suggestTags (tree, text);
}

juce::StringArray& QLMultiTagBrowserBase::processFamilyOrder()
{
    static juce::StringArray order;
    return order;
}

void QLMultiTagBrowserBase::sortFamilies (juce::Array<juce::var>& families, const juce::StringArray& order)
{
    // A comparison that follows the order for listed names and code points otherwise is not a
    // strict weak ordering when only some names are listed; merging the two runs is.
    juce::Array<juce::var> listed, others;

    for (const auto& name : order)
        for (const auto& family : families)
            if (family["tag_type"].toString() == name && ! listed.contains (family))
                listed.add (family);

    for (const auto& family : families)
        if (! listed.contains (family))
            others.add (family);

    std::stable_sort (others.begin(), others.end(), [] (const juce::var& a, const juce::var& b)
    {
        return a["tag_type"].toString().compare (b["tag_type"].toString()) < 0;
    });

    juce::Array<juce::var> merged;
    int l = 0, o = 0;

    while (l < listed.size() || o < others.size())
    {
        if (o >= others.size()
            || (l < listed.size() && listed.getReference (l)["tag_type"].toString().compare (others.getReference (o)["tag_type"].toString()) <= 0))
            merged.add (listed.getReference (l++));
        else
            merged.add (others.getReference (o++));
    }

    families.swapWith (merged);
}
