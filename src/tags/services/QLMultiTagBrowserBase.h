#pragma once

#include "tags/services/MultiTagDBProvider.h"

#include <boost/shared_ptr.hpp>

/**
    What the application controller needs of the tag browser panel: it hands the panel a new
    provider whenever the library or its multi-tag file changes, and tells it when the result
    list changed (the panel's counts are within the current results). The panel itself (its
    lists, pills and worker) implements this; the controller holds it as a plain pointer and the
    main content, which owns the panel, outlives that use.
*/
class QLMultiTagBrowserBase
{
public:
    virtual ~QLMultiTagBrowserBase() = default;

    /** Rebuilds the panel for the provider; may be given the same provider again. */
    virtual void setProvider (boost::shared_ptr<MultiTagDBProvider> provider) = 0;
    /** The result list changed: the set of its ids, or null when it is empty. */
    virtual void resultsChanged (boost::shared_ptr<juce::BigInteger> resultIds) = 0;
};
