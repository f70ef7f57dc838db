#include "platform/choosers/QLChooserPresenter.h"

#include <gtest/gtest.h>

namespace
{
    TEST (QLChooserPresenter, AnInstalledPresenterAnswersAndKeepsWhatWasAsked)
    {
        QLRecordingChooserPresenter recorder;
        const juce::Array<juce::File> picked { juce::File ("/tmp/a.wav"), juce::File ("/tmp/b.wav") };
        recorder.setAnswer (picked);
        {
            QLScopedChooserPresenter scoped (recorder);

            QLChooserRequest request;
            request.title = "Import Text";
            request.patterns = "*.txt;*.csv";
            request.multiple = true;
            EXPECT_EQ (QLChooserPresenter::current().choose (request), picked);
            EXPECT_EQ (QLChooserPresenter::chooseOne (request), picked.getFirst());

            recorder.setAnswer ({});
            EXPECT_EQ (QLChooserPresenter::chooseOne (request), juce::File());   // cancelled
        }
        ASSERT_EQ (recorder.count(), 3);
        EXPECT_EQ (recorder.requests()[0].title, "Import Text");
        EXPECT_TRUE (recorder.requests()[0].multiple);
        EXPECT_FALSE (recorder.requests()[1].multiple);
        EXPECT_NE (&QLChooserPresenter::current(), &recorder);
    }
}
