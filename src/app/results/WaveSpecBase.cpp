/*
 * Ties a cell to a record and moves a line across it during playback. Each cell listens to the
 * shared "audiorecid" value; a change of it or of the row leads to updatePositionLine, which
 * starts or stops the timer, and the timer places the line.
 */
#include "app/results/WaveSpecBase.h"

#include "app/results/QLListboxModel.h"
#include "app/preferences/QLApplication.h"
#include "audition/player/QLAudioPlayer.h"
#include "database/controller/DatabaseProvider.h"

namespace
{
// One source is shared by all cells; being a local static, it is made on first use.
std::function<float()>& waveSpecPositionSource()
{
    static std::function<float()> source;
    return source;
}

float waveSpecPlayPosition()
{
    if (auto& source = waveSpecPositionSource())
        return source();

    if (auto* player = QLAudioPlayer::getInstanceWithoutCreating())
        return player->currentPlayPosition();

    return 0.0f;
}
}

WaveSpecBase::WaveSpecBase (QLListboxModel& modelToUse, ClickCallback onClick)
    : model (modelToUse), clickCallback (std::move (onClick))
{
    setInterceptsMouseClicks (true, false);
    playingRecord.referTo (QLApplication::getInstance()->temp.getPropertyAsValue ("audiorecid", nullptr));
    playingRecord.addListener (this);
}

WaveSpecBase::~WaveSpecBase()
{
    playingRecord.removeListener (this);
    stopTimer();
}

void WaveSpecBase::setPlayPositionSource (std::function<float()> source)
{
    waveSpecPositionSource() = std::move (source);
}

void WaveSpecBase::setRow (int newRow, bool)
{
    row = newRow;
    if (auto* provider = model.getProvider())
        recordId = provider->recIDAtIndex (row);

    updatePositionLine();
    repaint();
}

juce::String WaveSpecBase::getPath()
{
    return model.pathForRecord (recordId);
}

void WaveSpecBase::valueChanged (juce::Value&)
{
    updatePositionLine();
    repaint();
}

void WaveSpecBase::updatePositionLine()
{
    // The -1 of a cell without a record must not match a player value of -1.
    const bool playing = recordId != -1 && (int) playingRecord.getValue() == recordId;

    if (playing)
    {
        positionLine = std::make_unique<PositionLine>();
        addAndMakeVisible (*positionLine);
        // Called directly so the line is in place at once, not after the first 50 ms.
        timerCallback();
        startTimer (50);
    }
    else
    {
        stopTimer();
        if (positionLine != nullptr)
            removeChildComponent (positionLine.get());
        positionLine.reset();
    }
}

void WaveSpecBase::timerCallback()
{
    jassert (positionLine != nullptr);
    if (positionLine == nullptr)
        return;

    // The 2 pixel line is centred on the position: width 200 at 0.5 gives x = 99, covering 99 and
    // 100.
    const auto x = (int) ((float) getWidth() * waveSpecPlayPosition() - 1.0f);
    positionLine->setBounds (x, 0, 2, getHeight());
}

void WaveSpecBase::mouseDown (const juce::MouseEvent& e)
{
    // The width check prevents a division by zero. A click at x = 50 in a cell 200 wide reports
    // 0.25.
    if (clickCallback && getWidth() > 0)
        clickCallback (row, (double) e.x / (double) getWidth());
}
