/*
 * Builds the code-to-label map from a list of display texts and keeps one shared copy alive by
 * counting holders. Count and pointer change together under the lock, so the pointer is set
 * exactly while the count is above zero. A Holder has to outlive every use of the reference its
 * get() gives.
 */
#include "widgets/s3regions/QLS3RegionNames.h"
#include "platform/text/QLUTF8Text.h"

namespace
{
    juce::SpinLock s3RegionsLock;
    int s3RegionsHolders = 0;
    QLS3RegionNames* s3RegionsShared = nullptr;

    // In insertion order: a later text replaces an earlier one of the same code (the Ireland
    // label is superseded by the plain "EU" one, and the "-" separators collapse into one
    // entry). The tabs before the closing parentheses are part of the labels as shown.
    const char* const s3RegionTexts[] = {
        "us-east-1 (N. Virginia)",
        "us-east-2 (Ohio)",
        "us-west-1 (N. California)",
        "us-west-2 (Oregon)",
        "-",
        "ca-central-1 (Canada (Central))",
        "-",
        "ap-south-1 (Asia Pacific (Mumbai))",
        "ap-northeast-2 (Asia Pacific (Seoul))",
        "ap-northeast-3 (Asia Pacific (Osaka-Local))",
        "ap-southeast-1 (Asia Pacific (Singapore))",
        "ap-southeast-2 (Asia Pacific (Sydney))",
        "ap-northeast-1 (Asia Pacific (Tokyo))",
        "-",
        "cn-north-1 China (Beijing)",
        "cn-northwest-1 (China (Ningxia))",
        "-",
        "eu-central-1 (EU (Frankfurt) \t)",
        "eu-west-1 (EU (Ireland))",
        "eu-west-1 (EU)",
        "eu-west-2 (EU (London) \t)",
        "eu-west-3 (EU (Paris))",
        "sa-east-1 (South America (S\xc3\xa3o Paulo))",
    };
}

QLS3RegionNames::QLS3RegionNames()
{
    for (auto* text : s3RegionTexts)
    {
        const auto label = QLUTF8Text::toString (text);
        const int blank = label.indexOfChar (' ');
        // The key is the text before the first blank: "us-east-2 (Ohio)" has it at index 9, giving
        // "us-east-2"; "-" has none and is its own key.
        labels[blank < 0 ? label : label.substring (0, blank)] = label;
    }
}

juce::String QLS3RegionNames::getLabel (const juce::String& code) const
{
    const auto found = labels.find (code);
    return found != labels.end() ? found->second : code;
}

QLS3RegionNames::Holder::Holder()
{
    const juce::SpinLock::ScopedLockType sl (s3RegionsLock);
    // Building inside the lock keeps a second holder from finding the count raised but the pointer
    // still null.
    if (++s3RegionsHolders == 1)
        s3RegionsShared = new QLS3RegionNames();
    table = s3RegionsShared;
}

QLS3RegionNames::Holder::~Holder()
{
    const juce::SpinLock::ScopedLockType sl (s3RegionsLock);
    if (--s3RegionsHolders == 0)
    {
        delete s3RegionsShared;
        s3RegionsShared = nullptr;
    }
}

int QLS3RegionNames::getHolderCount()
{
    const juce::SpinLock::ScopedLockType sl (s3RegionsLock);
    return s3RegionsHolders;
}

// The lock covers only the reading of the pointer. The table lives on only while some Holder does,
// so a caller needs one to keep using the result.
const QLS3RegionNames* QLS3RegionNames::getShared()
{
    const juce::SpinLock::ScopedLockType sl (s3RegionsLock);
    return s3RegionsShared;
}
