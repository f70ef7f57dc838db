#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <memory>

class QLCFDictionary;
class QLDatabaseController;
class QLRemergeTextDialog;
class QLScanRunLink;

/** One row of a remerge, run on the dialog's pool: renames the file (with its split-set siblings)
    when the row changes its Filename, then updates the record. Owned by the pool; it reaches the
    run through the run's link, never across a file's read, so that a cancelled run may abandon
    it in a read that hangs (see QLScanRunLink). */
class QLRemergeJob : public juce::ThreadPoolJob
{
public:
    QLRemergeJob (QLRemergeTextDialog& dialog, int recID, boost::shared_ptr<QLCFDictionary> values);

    JobStatus runJob() override;

private:
    std::shared_ptr<QLScanRunLink> run;
    QLDatabaseController* database;
    int recID;
    boost::shared_ptr<QLCFDictionary> values;
};
