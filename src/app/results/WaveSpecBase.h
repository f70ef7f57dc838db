#pragma once

#include "QLJuce.h"

#include "app/results/PositionLine.h"

#include <functional>
#include <memory>

class QLListboxModel;

/**
    The base of the results table's waveform and spectrogram cells: binds a cell to a row, shows
    a position line that follows playback while the row's record is the one loaded in the
    audition player (the property "audiorecid" of the temp preference tree), and reports a click
    as (row, fraction of the width) to the click callback. Made, reused and deleted by the table
    through the list model; message thread only.
*/
class WaveSpecBase : public juce::Component,
                     private juce::Value::Listener,
                     private juce::Timer
{
public:
    using ClickCallback = std::function<void (int row, double position)>;

    WaveSpecBase (QLListboxModel& model, ClickCallback onClick);
    ~WaveSpecBase() override;

    void setRow (int row, bool selected);

    int getRow() const noexcept        { return row; }
    int getRecordId() const noexcept   { return recordId; }
    PositionLine* getPositionLine() const noexcept  { return positionLine.get(); }

    /** Where the position line reads the play position (a fraction of the file); by default the
        audition player's, when it exists. Tests give their own; empty restores the default. */
    static void setPlayPositionSource (std::function<float()> source);

    void mouseDown (const juce::MouseEvent&) override;

protected:
    /** The path of the cell's record, from the model's path cache or else the library. */
    juce::String getPath();

    QLListboxModel& model;

private:
    void valueChanged (juce::Value&) override;
    void timerCallback() override;
    void updatePositionLine();

    ClickCallback clickCallback;
    int recordId = -1;
    int row = -1;
    juce::Value playingRecord;
    std::unique_ptr<PositionLine> positionLine;

    JUCE_DECLARE_NON_COPYABLE (WaveSpecBase)
};
