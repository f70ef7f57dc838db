#pragma once

#include "QLJuce.h"

class FolderSearchPool;

/** One level of a folder search: lists a folder, re-roots the searched path on the subfolders
    whose names occur in it, passes every subfolder back to the pool and compares the files. */
class QLThreadPoolJob : public juce::ThreadPoolJob
{
public:
    QLThreadPoolJob (FolderSearchPool& pool, const juce::File& folder);

    JobStatus runJob() override;

private:
    bool tryReRooting (const juce::File& subfolder);
    bool isMatchingFile (const juce::File& file) const;
    void found (const juce::File& file);

    FolderSearchPool& pool;
    juce::File folder, current;
    juce::String searchedPath, fileName, baseName;
    bool withoutExtension;
};
