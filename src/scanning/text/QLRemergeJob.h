#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

class QLCFDictionary;
class QLRemergeTextDialog;

/** One row of a remerge, run on the dialog's pool: renames the file (with its split-set siblings)
    when the row changes its Filename, then updates the record. Owned by the pool. */
class QLRemergeJob : public juce::ThreadPoolJob
{
public:
    QLRemergeJob (QLRemergeTextDialog& dialog, int recID, boost::shared_ptr<QLCFDictionary> values);

    JobStatus runJob() override;

private:
    QLRemergeTextDialog& dialog;
    int recID;
    boost::shared_ptr<QLCFDictionary> values;
};
