#pragma once

#include "QLJuce.h"

#include <boost/signals2.hpp>

class AlbumViewModel;

/** The "Artwork" tab: a grid of the model's artwork posters. A click reports the poster's index
    (-1 when the click hit no poster). The model is not owned; the main content owns both. */
class QLPosterViewComponent : public juce::Component
{
public:
    explicit QLPosterViewComponent (AlbumViewModel& model);

    /** Recomputes the grid from the model's item count and scrolls back to its start. */
    void updateLayout();
    int getNumPosters() const noexcept  { return numPosters; }
    AlbumViewModel& getModel() const noexcept  { return model; }
    /** The poster under a point, -1 for none. */
    int posterAt (juce::Point<int> position) const;

    boost::signals2::signal<void (int)> posterClicked;

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

    static constexpr int posterSize = 100;

private:
    AlbumViewModel& model;
    int numPosters = 0;

    JUCE_DECLARE_NON_COPYABLE (QLPosterViewComponent)
};
