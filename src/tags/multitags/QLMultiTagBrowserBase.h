#pragma once

#include "tags/multitags/MultiTagDBProvider.h"

#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <atomic>

/**
    The tag browser as the application controller and the browser's own parts see it: the tag
    tree of its provider, the worker thread that recomputes the tree for the selected tags, and
    the busy flag of a running load.

    The controller hands the browser a new provider whenever the library or its multi-tag file
    changes, and tells it when the result list changed (the browser's counts are within the
    current results); it holds the browser as a plain pointer and the main content, which owns
    the panel, outlives that use. The worker runs loadSelection, then posts the asynchronous
    update, which ends the load on the message thread once the thread has stopped.
*/
class QLMultiTagBrowserBase : public juce::AsyncUpdater,
                              public juce::Thread
{
public:
    QLMultiTagBrowserBase();
    /** Stops the worker (3000 ms at most) before releasing the tree and the provider. */
    ~QLMultiTagBrowserBase() override;

    void handleAsyncUpdate() override;
    /** Rebuilds the panel for the provider; may be given the same provider again. */
    virtual void setProvider (boost::shared_ptr<MultiTagDBProvider> provider);
    virtual void removeSelectedTag (const juce::var& tag);
    virtual void showFamily (int row);
    virtual void loadingFinished();
    virtual void loadingStarted();
    /** Runs on the worker thread. */
    virtual void loadSelection();
    virtual void addSelectedTag (const juce::var& tag);
    /** The result list changed: the set of its ids, or null when it is empty. */
    virtual void resultsChanged (boost::shared_ptr<juce::BigInteger> resultIds);

    /** The provider's tags of the current tree that match the text; void without a provider,
        and void while a load runs (the worker is rewriting the tree then). */
    juce::var suggestFor (const juce::String& text);

    bool isBusy() const noexcept  { return busy.load() != 0; }
    const juce::var& getTree() const noexcept  { return tree; }
    boost::shared_ptr<MultiTagDBProvider> getProvider() const noexcept  { return provider; }
    void setFamilyOrder (const juce::StringArray& order)  { familyOrder = order; }
    const juce::StringArray& getFamilyOrder() const noexcept  { return familyOrder; }

    /** The order families are listed in, shared by the process's browsers: the first refresh
        of a browser while it is empty copies that browser's order into it. */
    static juce::StringArray& processFamilyOrder();
    /** Sorts family objects by their "tag_type": the ordered names in the given order and the
        others by code point, merged by code point at each step. */
    static void sortFamilies (juce::Array<juce::var>& families, const juce::StringArray& order);

protected:
    void run() override;

    juce::var tree;
    boost::shared_ptr<MultiTagDBProvider> provider;
    juce::StringArray familyOrder;
    std::atomic<int> busy { 0 };

private:
    JUCE_DECLARE_NON_COPYABLE (QLMultiTagBrowserBase)
};
