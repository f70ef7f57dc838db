#include "app/startup/QLTranslations.h"

juce::String buildTranslationText (const juce::File& resources, const juce::File& supportFolder)
{
    juce::String text;
    auto english = resources.getChildFile ("engstrings.txt");

    if (english.existsAsFile())
        text = english.loadFileAsString() + "\r";

    auto shippedJapanese = resources.getChildFile ("jp.txt");

    if (shippedJapanese.existsAsFile())
        text += shippedJapanese.loadFileAsString();
    else if (supportFolder.getChildFile ("jp.txt").existsAsFile())
        text += supportFolder.getChildFile ("jp.txt").loadFileAsString();

    return text;
}
