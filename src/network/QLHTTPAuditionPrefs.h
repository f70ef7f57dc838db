#pragma once

#include "QLJuce.h"
#include "app/preferences/QLValueTreePropertyChangeListener.h"
#include "widgets/s3regions/QLS3RegionNames.h"

#include <functional>

class QLFlexNode;
class QLHelpButton;
class QLRadioLookAndFeel;
class HTTPMappingHolder;

/**
    The "HTTP" page of the preferences window: how library files are reached over the network
    for auditions and transfers. The formats asked of the server, a plain HTTP server (base
    address, a web token, basic authentication, path remappings) or an Amazon S3 bucket (access
    key id, secret, bucket, region). Every control writes v5Prefs at once; the S3 requests that
    list the buckets and locate the chosen one are synchronous (60 s to connect, 60 s in all).

    Secrets are never shown or kept in the clear: the S3 secret and the web token live as
    secure-setting trees ("s3secret", "httpTokenSecret") under the application key, their fields
    show one dot per character and start empty when edited. A plain "httpToken" an older version
    stored is moved into its tree once.

    It lays itself out with a flexbox tree, sets its height to the layout's plus 100 and then
    calls onResized, through which the window fits its height to the page.
*/
class QLHTTPAuditionPrefs : public juce::Component,
                            private juce::ComboBox::Listener,
                            private QLValueTreePropertyChangeListener,
                            private juce::Label::Listener
{
public:
    QLHTTPAuditionPrefs();
    ~QLHTTPAuditionPrefs() override;

    std::function<void()> onResized;

    /** Shows the label of the stored "s3region" code ("us-east-1" when it is empty) in the
        region label, without notifying the label's listeners. */
    void selectS3Region();
    /** One dot per character of the stored secret (and token) in its field. */
    void updateSecretDisplay();
    /** Lists the buckets of the stored credentials (none without an id or a stored secret) and
        selects the stored bucket, else the first. */
    void refreshBuckets();

    /** The deciphered secret of a secure-setting holder (the application key). */
    static juce::String decodeSettingsTree (const juce::ValueTree& holder);
    /** The audition web token: the secure tree "httpTokenSecret" of v5Prefs; a legacy plain
        "httpToken" is enciphered into it and removed. */
    static juce::String readAuditionToken();

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void comboBoxChanged (juce::ComboBox*) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void labelTextChanged (juce::Label*) override {}
    void editorShown (juce::Label*, juce::TextEditor&) override;
    void editorHidden (juce::Label*, juce::TextEditor&) override;
    void buildLayout();
    void setMappingsShown (bool shown);
    void storeSecret (const juce::Identifier& holderName, const juce::String& text);

    // Declared first so that it outlives everything that might read the table.
    QLS3RegionNames::Holder regionNames;
    juce::ValueTree prefs;
    juce::StringArray bucketNames;
    std::unique_ptr<QLRadioLookAndFeel> radioLookAndFeel;

public:
    std::unique_ptr<QLHelpButton> helpButton;
    juce::Label auditionCaption { "auditionLabel" }, transferCaption { "transferLabel" };
    juce::ComboBox auditionCombo, transferCombo;
    juce::ToggleButton noHTTP { "NO HTTP" }, useHTTP { "USE STANDARD HTTP" }, useS3 { "USE AMAZON S3" };
    juce::Component httpGroup, s3Group;
    juce::Label httpCaption { "httpurlabel" }, httpField { "httpurl" };
    juce::Label jwtCaption { "jwtLabel" }, jwtField { "jwt" };
    juce::ToggleButton basicAuth { "USE BASIC HTTP AUTHENTICATION" }, remappings { "USE HTTP REMAPPINGS" };
    std::unique_ptr<HTTPMappingHolder> mappingHolder;
    juce::Label accessCaption { "accessLabel" }, accessField { "access" };
    juce::Label secretCaption { "secretLabel" }, secretField { "secret" };
    juce::Label bucketCaption { "bucketLabel" };
    juce::ComboBox bucketCombo;
    juce::Label regionCaption { "regionLabel" };
    juce::Label region { "region" };

private:
    QLFlexNode* rootNode = nullptr;
    QLFlexNode* mappingsNode = nullptr;

    JUCE_DECLARE_NON_COPYABLE (QLHTTPAuditionPrefs)
};
