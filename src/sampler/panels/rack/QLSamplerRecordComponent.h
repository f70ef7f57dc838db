#pragma once

#include "sampler/panels/base/QLFXBase.h"

#include <boost/signals2/connection.hpp>

#include <memory>

class QLFlexNode;
class QLSamplerRecord;
class QLSamplerToggleRecButton;

/**
    The slot recorder's panel ("SLOT RECORDER"): one record button bound to "record_on", and the
    relay of every recording the layer's recorder finishes to the sampler page's file callback.
    The recorder may report from any thread; the panel only copies the file there and posts the
    rest to the message thread, where a panel deleted meanwhile is skipped. The effect must not
    be null. Message thread only, except onRecordingWritten.
*/
class QLSamplerRecordComponent : public QLFXBase
{
public:
    QLSamplerRecordComponent (QLLayerParameterHolder& holder, QLSamplerRecord* effect);
    ~QLSamplerRecordComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The recorder's signal: hands the file to the page on the message thread. */
    void onRecordingWritten (const juce::File& file);

    /** Posts the hand-over of the file to the message thread, where it is skipped when the
        panel has gone meantime. Any thread. */
    static void postRecording (juce::Component::SafePointer<QLSamplerRecordComponent> panel, const juce::File& file);

    QLSamplerToggleRecButton& getRecordButton() const noexcept  { return *recordButton; }

    static constexpr const char* title = "SLOT RECORDER";
    static constexpr int titleWidth = 120;

private:
    std::unique_ptr<QLSamplerToggleRecButton> recordButton;
    QLFlexNode* rootNode = nullptr;
    boost::signals2::connection recordingConnection;

    JUCE_DECLARE_NON_COPYABLE (QLSamplerRecordComponent)
};
