#pragma once

#include "QLJuce.h"
#include "widgets/services/QLS3RegionNames.h"

#include <functional>

class QLFlexNode;

/**
    The "HTTP" (audition over HTTP and S3) page of the preferences window. It lays itself out
    with a flexbox tree, sets its height to the layout's plus 100 and then calls onResized,
    through which the window fits its height to the page.

    So far the page shows the S3 region: the "S3 REGION:" caption and the "region" label, which
    follows the "s3region" preference of v5Prefs through the shared region table. The rows above
    it are laid out as empty cells of their final sizes, to be filled with the format, HTTP and
    S3 credential controls when the HTTP audition is built. Made by the controller's page
    factory and owned by the window's tab holder.
*/
class QLHTTPAuditionPrefs : public juce::Component,
                            private juce::ValueTree::Listener
{
public:
    QLHTTPAuditionPrefs();
    ~QLHTTPAuditionPrefs() override;

    std::function<void()> onResized;

    /** Shows the label of the stored "s3region" code ("us-east-1" when it is empty) in the
        region label, without notifying the label's listeners. */
    void selectS3Region();

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void buildLayout();

    // Declared first so that it outlives everything that might read the table.
    QLS3RegionNames::Holder regionNames;
    juce::ValueTree prefs;

    juce::Label regionCaption { "regionLabel" };
    juce::Label region { "region" };

    QLFlexNode* rootNode = nullptr;

    JUCE_DECLARE_NON_COPYABLE (QLHTTPAuditionPrefs)
};
