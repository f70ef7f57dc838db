#include "platform/system/QLProgramFiles.h"

#include "platform/QLPackageName.h"   // generated: the build's QL_PACKAGE_NAME

juce::File QLProgramFiles::executable()
{
    // JUCE's executable file comes from argv[0] for a program, which is a bare name when the
    // program was found through PATH (a desktop entry's Exec line).
    const juce::File running ("/proc/self/exe");
    if (running.isSymbolicLink())
    {
        const auto target = running.getLinkedTarget();
        if (target.existsAsFile())
            return target;
    }
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
}

juce::String QLProgramFiles::packageName()
{
    return QL_PACKAGE_NAME;
}

bool QLProgramFiles::isInstalled()
{
    const auto folder = executable().getParentDirectory();
    return folder.getFileName() == "bin" && ! folder.getChildFile ("Resources").isDirectory()
        && folder.getSiblingFile ("share").getChildFile (packageName()).isDirectory();
}

juce::File QLProgramFiles::programFolder()
{
    const auto folder = executable().getParentDirectory();
    return isInstalled() ? folder.getSiblingFile ("share").getChildFile (packageName()) : folder;
}

juce::File QLProgramFiles::companionFolder()
{
    const auto folder = executable().getParentDirectory();
    return isInstalled() ? folder.getSiblingFile ("lib").getChildFile (packageName()) : folder;
}
