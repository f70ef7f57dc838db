/*
 * Presets the host and user name, masks the password and stacks the four editors in one column.
 */
#include "mysql/services/MySQLConnectionComponent.h"

MySQLConnectionComponent::MySQLConnectionComponent()
{
    host.setText ("127.0.0.1", false);
    userName.setText ("root", false);
    password.setPasswordCharacter ((juce::juce_wchar) 0x2022);

    for (auto* editor : { &host, &userName, &password, &socket })
        addAndMakeVisible (*editor);

    setSize (300, 130);
}

void MySQLConnectionComponent::resized()
{
    auto area = getLocalBounds().reduced (4);

    // At the initial height of 130 the reduced area is 122 high, and four rows of 26 take 104.
    for (auto* editor : { &host, &userName, &password, &socket })
        editor->setBounds (area.removeFromTop (26).reduced (0, 2));
}
