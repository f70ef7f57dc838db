#pragma once

#include "QLJuce.h"

#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index/random_access_index.hpp>
#include <boost/multi_index/sequenced_index.hpp>
#include <boost/multi_index_container.hpp>

/** One MIDI-learn assignment: controller 0..127, or 128 + i for the sampler's control i, driving
    one parameter of one processor (not owned; its owner removes its rows before it goes). */
struct MidiLearnMapping
{
    int controller = 0;
    juce::AudioProcessor* processor = nullptr;
    int parameterIndex = 0;
};

struct MidiLearnByController {};
struct MidiLearnByProcessor {};
struct MidiLearnByPosition {};

/** The store: insertion order, by controller, by processor and by position over the same rows.
    Every view accepts duplicates, so an insertion never fails. Not locked: QLMidiLearn holds its
    spin lock around every use. */
using MidiLearnMappingContainer = boost::multi_index_container<
    MidiLearnMapping,
    boost::multi_index::indexed_by<
        boost::multi_index::sequenced<>,
        boost::multi_index::ordered_non_unique<boost::multi_index::tag<MidiLearnByController>,
            boost::multi_index::member<MidiLearnMapping, int, &MidiLearnMapping::controller>>,
        boost::multi_index::ordered_non_unique<boost::multi_index::tag<MidiLearnByProcessor>,
            boost::multi_index::member<MidiLearnMapping, juce::AudioProcessor*, &MidiLearnMapping::processor>>,
        boost::multi_index::random_access<boost::multi_index::tag<MidiLearnByPosition>>>>;

class MidiLearnMappings : public MidiLearnMappingContainer
{
public:
    MidiLearnMappings()  { get<MidiLearnByPosition>().reserve (15); }

    /** Appends one "item" per assignment, in insertion order: "cc", "plug" (the processor's
        name), "ptr" (its address), "param" and "name" (its name for the parameter). */
    void toValueTree (juce::ValueTree& tree) const  { appendItems (*this, tree); }

    template <typename Rows>
    static void appendItems (const Rows& rows, juce::ValueTree& tree)
    {
        for (const auto& mapping : rows)
            tree.appendChild (itemFor (mapping), nullptr);
    }
    static juce::ValueTree itemFor (const MidiLearnMapping& mapping);

    /** Erases every row of the processor; the others keep their order. Returns how many went. */
    size_t eraseProcessor (juce::AudioProcessor* processor);
    /** Erases every row of the controller whose parameter index is `parameterIndex` (any
        processor); with parameterIndex < 0 every row of the controller. */
    size_t eraseController (int controller, int parameterIndex = -1);
};
