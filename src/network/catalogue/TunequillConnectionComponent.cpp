#include "network/catalogue/TunequillConnectionComponent.h"

#include "network/catalogue/QLDaemonConnector.h"
#include "network/signing/QLSignature.h"

#include <algorithm>

namespace
{
std::unique_ptr<juce::Drawable> recallIcon (float alpha)
{
    juce::Path arrow;
    arrow.addTriangle (4.0f, 8.0f, 20.0f, 8.0f, 12.0f, 18.0f);
    arrow.addRectangle (9.0f, 2.0f, 6.0f, 6.0f);
    auto drawable = std::make_unique<juce::DrawablePath>();
    drawable->setPath (arrow);
    drawable->setFill (juce::Colours::black.withAlpha (alpha));
    return drawable;
}
}

TunequillConnectionComponent::TunequillConnectionComponent (juce::ValueTree extraPrefs)
    : preferences (extraPrefs)
{
    for (auto* label : { &urlLabel, &userLabel, &passwordLabel })
    {
        label->setFont (juce::Font (15.0f, juce::Font::bold));
        label->setColour (juce::Label::textColourId, juce::Colours::black);
        label->setJustificationType (juce::Justification::centredRight);
        label->setEditable (false);
        addAndMakeVisible (label);
    }
    for (auto* editor : { &urlEditor, &userEditor, &passwordEditor })
    {
        editor->setMultiLine (false);
        addAndMakeVisible (editor);
    }
    urlEditor.setTooltip ("Enter the web address of Tunequill");
    userEditor.setTooltip ("User Name to connect to tunequill");
    passwordEditor.setTooltip ("Password to authenticate");
    recallButton.setTooltip ("Recall recent connections.");

    const auto normal = recallIcon (0.6f), over = recallIcon (1.0f);
    recallButton.setImages (normal.get(), over.get());
    recallButton.addListener (this);
    addAndMakeVisible (recallButton);

    urlEditor.setText (preferences.getProperty ("lasttqurl", QLSignature::installationSetting ("tunequillDefaultURL")).toString(), false);
    userEditor.setText (preferences.getProperty ("lasttqname").toString(), false);
    passwordEditor.setText (QLDaemonConnector::loadLastPassword(), false);

    logins = preferences.getChildWithName ("tqlogins");
    if (logins.getNumChildren() >= 2)
    {
        std::vector<juce::ValueTree> children (logins.begin(), logins.end());
        std::stable_sort (children.begin(), children.end(), [] (const juce::ValueTree& a, const juce::ValueTree& b)
                          { return (juce::int64) a.getProperty ("logintime") > (juce::int64) b.getProperty ("logintime"); });
        for (int i = 0; i < (int) children.size(); ++i)
            logins.moveChild (logins.indexOf (children[(size_t) i]), i, nullptr);
    }

    setSize (400, 125);
}

TunequillConnectionComponent::~TunequillConnectionComponent()
{
    if (preferences.isValid())
    {
        preferences.setProperty ("lasttqurl", getServiceURL(), nullptr);
        preferences.setProperty ("lasttqname", getUserName(), nullptr);
        preferences.removeProperty ("lasttqpass", nullptr);   // a password an older version kept there
    }
    QLDaemonConnector::storeLastPassword (getPassword());
}

juce::String TunequillConnectionComponent::normaliseServiceURL (const juce::String& text)
{
    auto url = text;
    if (! url.startsWithIgnoreCase ("http"))
        url = "http://" + url;
    if (url.endsWithChar ('/'))
        url = url.dropLastCharacters (1);
    const int slashes = url.indexOf ("//");
    const int cut = url.indexOfChar (juce::jmax (0, slashes) + 2, '/');
    if (slashes >= 0 && cut >= 0)
        url = url.substring (0, cut);
    return url;
}

juce::String TunequillConnectionComponent::getServiceURL() const
{
    return normaliseServiceURL (urlEditor.getText());
}

juce::PopupMenu TunequillConnectionComponent::makeRecallMenu() const
{
    juce::PopupMenu menu;
    for (int i = 0; i < logins.getNumChildren(); ++i)
        menu.addItem (i + 1, logins.getChild (i).getProperty ("serviceIP").toString());
    return menu;
}

void TunequillConnectionComponent::recallLogin (int index)
{
    const auto login = logins.getChild (index - 1);
    if (! login.isValid())
        return;
    const auto address = login.getProperty ("serviceIP").toString();
    urlEditor.setText (address, true);
    userEditor.setText (login.getProperty ("username").toString(), true);
    passwordEditor.setText (QLDaemonConnector::loadSavedPassword (address), true);
}

void TunequillConnectionComponent::buttonClicked (juce::Button* button)
{
    if (button != &recallButton || ! logins.isValid())
        return;
    juce::Component::SafePointer<TunequillConnectionComponent> self (this);
    makeRecallMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&recallButton),
                                    [self] (int result) { if (self != nullptr && result > 0) self->recallLogin (result); });
}

void TunequillConnectionComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    urlLabel.setBounds (0, 0, 90, 20);
    userLabel.setBounds (0, 30, 90, 20);
    passwordLabel.setBounds (0, 60, 90, 20);
    urlEditor.setBounds (100, 0, w - 100, 23);
    userEditor.setBounds (100, 30, w - 100, 23);
    passwordEditor.setBounds (100, 60, w - 100, 23);
    recallButton.setBounds (w / 2 - 12, h - 25, 24, 25);
}
