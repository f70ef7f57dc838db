#include "ResultsTestSupport.h"

#include "app/results/CentralButtonHolder.h"
#include "app/results/DBFieldComponent.h"
#include "app/results/MiniSpectroComponent.h"
#include "app/results/MiniWaveformComponent.h"
#include "audition/cache/QLSpectrogramCache.h"

namespace
{
using qltest::CountingProvider;

struct ResultsCells : public qltest::ResultsFixture
{
    ResultsCells()  { model->setDataProvider (&provider); }
    // The source is static and would outlive the test, while the function set below refers to a
    // local variable of the test body.
    ~ResultsCells() override  { WaveSpecBase::setPlayPositionSource ({}); }

    juce::MouseEvent clickAt (juce::Component& c, float x, float y)
    {
        // The component is both the event's target and its origin, so x and y are in its own
        // coordinates.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, juce::Time::getCurrentTime(), { x, y }, juce::Time::getCurrentTime(), 1, false);
    }
};

TEST_F (ResultsCells, ThePlayingRecordsWaveformShowsAGreenLineThatFollowsPlaybackUntilAnotherLoads)
{
    float position = 0.5f;
    WaveSpecBase::setPlayPositionSource ([&position] { return position; });
    // The record id under audiorecid decides which row gets the line; here that is the record of
    // row 2.
    app.temp.setProperty ("audiorecid", CountingProvider::idAt (2), nullptr);

    std::unique_ptr<juce::Component> cell (model->refreshComponentForCell (2, QLListboxModel::waveformColumn, false, nullptr));
    auto* wave = dynamic_cast<MiniWaveformComponent*> (cell.get());
    ASSERT_NE (wave, nullptr);
    wave->setSize (200, 40);
    wave->setRow (2, false);

    ASSERT_NE (wave->getPositionLine(), nullptr);
    // The line is two pixels wide and centred on the position: 0.5 of 200 is 100, so it starts at
    // 99. At 0.75 it starts at 149.
    EXPECT_EQ (wave->getPositionLine()->getBounds(), juce::Rectangle<int> (99, 0, 2, 40));
    juce::Image line (juce::Image::ARGB, 2, 40, true);
    {
        juce::Graphics g (line);
        wave->getPositionLine()->paintEntireComponent (g, false);
    }
    EXPECT_EQ (line.getPixelAt (1, 20), juce::Colour (0xff008000));

    position = 0.75f;
    // Nothing tells the cell that the position changed; it has to pick up the new value by itself
    // while the test waits.
    ASSERT_TRUE (qltest::waitUntil ([wave] { return wave->getPositionLine()->getX() == 149; }));

    app.temp.setProperty ("audiorecid", CountingProvider::idAt (3), nullptr);
    ASSERT_TRUE (qltest::waitUntil ([wave] { return wave->getPositionLine() == nullptr; }));
    EXPECT_EQ (wave->getNumChildComponents(), 0);

    // A reused cell follows its new row.
    wave->setRow (3, false);
    // Row 3 holds the loaded record by now, and the line must be there at once, without a wait.
    EXPECT_NE (wave->getPositionLine(), nullptr);
}

TEST_F (ResultsCells, AClickInTheMiddleOfAWaveformPlaysThatRowFromHalfTheFile)
{
    std::unique_ptr<juce::Component> cell (model->refreshComponentForCell (6, QLListboxModel::waveformColumn, false, nullptr));
    cell->setSize (200, 40);
    // 100 of 200 pixels is the fraction 0.5 that the delegate must receive.
    cell->mouseDown (clickAt (*cell, 100.0f, 20.0f));

    ASSERT_EQ (delegate.playsFrom.size(), 1u);
    EXPECT_EQ (delegate.playsFrom[0].first, 6);
    EXPECT_DOUBLE_EQ (delegate.playsFrom[0].second, 0.5);
}

TEST (ResultsFieldCellText, AShortCellShowsOneLineEndingInDotsWithLineBreaksAsBlanks)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::Font font (14.0f);
    const auto text = juce::String ("A rather long description of a door slam\r\nin a stone corridor, recorded twice");

    auto layout = DBFieldComponent::layoutSingleLine (text, font, juce::Colours::white, 120.0f);
    ASSERT_EQ (layout.getNumLines(), 1);
    auto& line = layout.getLine (0);
    // One pixel more than the 120 asked for, as room for rounding.
    EXPECT_LE (line.lineOrigin.x + line.getLineBoundsX().getEnd(), 121.0f);

    juce::Array<int> dot;
    juce::Array<float> offsets;
    // The dots are recognised by the font's own glyph number for a full stop, since a finished
    // layout holds glyphs and no characters.
    font.getGlyphPositions (".", dot, offsets);
    auto& glyphs = line.runs.getLast()->glyphs;
    ASSERT_GE (glyphs.size(), 3);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ (glyphs.getReference (glyphs.size() - i).glyphCode, dot[0]);

    // Short texts are left alone, line breaks included (as two blanks, on one line).
    auto lastGlyphX = [&font] (const juce::String& s)
    {
        auto l = DBFieldComponent::layoutSingleLine (s, font, juce::Colours::white, 120.0f);
        // A layout of several lines is reported as -1. If both line-break texts gave that, the
        // first comparison below would pass, but the second would fail.
        if (l.getNumLines() != 1) return -1.0f;
        auto& g = l.getLine (0).runs.getLast()->glyphs;
        return g.getReference (g.size() - 1).anchor.x;
    };
    EXPECT_FLOAT_EQ (lastGlyphX ("a\r\nb"), lastGlyphX ("a  b"));
    EXPECT_GT (lastGlyphX ("a\r\nb"), lastGlyphX ("ab"));

    EXPECT_GT (DBFieldComponent::layoutWrapped (text, font, juce::Colours::white, 120.0f).getNumLines(), 1);
}

TEST_F (ResultsCells, FieldCellsWrapOnlyWhenTallerThanTwoLines)
{
    provider.values[CountingProvider::idAt (1)]["Description"] = "word word word word word word word word word word word word";
    addFieldColumns ({ "Description" });
    std::unique_ptr<juce::Component> cell (model->refreshComponentForCell (1, 1, false, nullptr));
    auto* field = dynamic_cast<DBFieldComponent*> (cell.get());
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getRecordId(), CountingProvider::idAt (1));

    auto inkRows = [] (const juce::Image& image)
    {
        // Counts the pixel rows that contain ink, each once however much it holds. The outermost
        // rows and the two columns at either side are left out, so marks along the edge do not
        // count.
        int rows = 0;
        for (int y = 1; y < image.getHeight() - 1; ++y)
            for (int x = 2; x < image.getWidth() - 2; ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0) { ++rows; break; }
        return rows;
    };

    field->setSize (100, 20);
    const auto shortCell = field->createComponentSnapshot (field->getLocalBounds());
    field->setSize (100, 80);
    const auto tallCell = field->createComponentSnapshot (field->getLocalBounds());
    EXPECT_LE (inkRows (shortCell), 18);
    // More than 30 inked rows in the 80 pixel cell show that the text has wrapped.
    EXPECT_GT (inkRows (tallCell), 30);
}

TEST_F (ResultsCells, SpectrogramsLargerThanTheCellShrinkAndSmallerOnesKeepTheirSize)
{
    const std::pair<int, int> sizes[] = { { 300, 60 }, { 50, 10 } };
    for (auto [w, h] : sizes)
    {
        // Both rounds use the same record, so an image cached in the first would otherwise be
        // found again in the second.
        model->getSpectrogramCache()->clearAll();
        // The sizes are copied into new variables because a lambda cannot capture a structured
        // binding directly before C++20.
        model->getSpectrogramCache()->imageProvider = [w = w, h = h] (int, const juce::String&)
        {
            juce::Image grey (juce::Image::SingleChannel, w, h, false);
            grey.clear (grey.getBounds(), juce::Colours::white);
            return grey;
        };

        std::unique_ptr<juce::Component> cell (model->refreshComponentForCell (1, QLListboxModel::spectrogramColumn, false, nullptr));
        ASSERT_NE (dynamic_cast<MiniSpectroComponent*> (cell.get()), nullptr);
        cell->setSize (100, 20);
        const auto image = cell->createComponentSnapshot (cell->getLocalBounds());

        // 300 by 60 shrinks to 100 by 20, which keeps its ratio of 5 to 1. 50 by 10 stays as it
        // is, so the pixels just beyond its right and lower edges must be clear.
        const int expectedWidth = juce::jmin (w, 100), expectedHeight = juce::jmin (h, 20);
        EXPECT_GT (image.getPixelAt (expectedWidth - 1, expectedHeight - 1).getAlpha(), 0) << w;
        if (expectedWidth < 100)
            EXPECT_EQ (image.getPixelAt (expectedWidth + 1, 0).getAlpha(), 0) << w;
        if (expectedHeight < 20)
            EXPECT_EQ (image.getPixelAt (0, expectedHeight + 1).getAlpha(), 0) << w;
    }
}

TEST_F (ResultsCells, TheSearchColumnHoldsAButtonOnlyForPositiveValuesAndStaysEmptyWithoutOne)
{
    provider.values[CountingProvider::idAt (1)]["_QLINT"] = "7";
    provider.values[CountingProvider::idAt (2)]["_QLINT"] = "0";

    // Nothing at all is created for a value of 0.
    EXPECT_EQ (model->refreshComponentForCell (2, QLListboxModel::spectralSearchColumn, false, nullptr), nullptr);
    std::unique_ptr<juce::Component> cell (model->refreshComponentForCell (1, QLListboxModel::spectralSearchColumn, false, nullptr));
    auto* holder = dynamic_cast<CentralButtonHolder*> (cell.get());
    ASSERT_NE (holder, nullptr);

    holder->setSize (100, 40);       // lays out no button: there is none
    holder->setValue (7);
    EXPECT_EQ (holder->getNumChildComponents(), 0);

    holder->setButton (std::make_unique<juce::TextButton> ("find"), 30, 16);
    holder->setValue (7);
    // The button stands at the left edge and is centred vertically: (40 - 16) / 2 = 12.
    EXPECT_EQ (holder->getButton()->getBounds(), juce::Rectangle<int> (0, 12, 30, 16));
    // The button carries the value as a property, set by the setValue call that follows its
    // arrival.
    EXPECT_EQ ((int) holder->getButton()->getProperties()["qlint"], 7);
}

TEST_F (ResultsCells, RecordIdsOfZeroOrLessGiveEmptyCells)
{
    addFieldColumns ({ "Filename" });
    provider.numRows = 3;
    const auto cell = paintCell (10, 1, 100, 20);   // outside the list: id -1
    EXPECT_EQ (cell.getPixelAt (50, 10).getAlpha(), 0);
    EXPECT_EQ (model->getCellTooltip (10, 1), "");
    // The id is rejected before the library is asked for a field.
    EXPECT_EQ (provider.recordFieldCalls, 0);
}
}
