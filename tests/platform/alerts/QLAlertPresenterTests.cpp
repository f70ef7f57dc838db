#include "platform/alerts/QLAlertPresenter.h"

#include <gtest/gtest.h>

#include <thread>

TEST (QLAlertPresenter, RecordingPresenterKeepsAlertsFromAnyThreadAndAnswersWithTheSetButton)
{
    QLRecordingAlertPresenter recorder;
    {
        QLScopedAlertPresenter scope (recorder);
        EXPECT_EQ (&QLAlertPresenter::current(), &recorder);

        std::thread worker ([] { QLAlertPresenter::showMessage ("Script Error", "line 3"); });
        worker.join();

        EXPECT_TRUE (QLAlertPresenter::askOkCancel ("", "Go on?"));
        recorder.setAnswer (1);
        EXPECT_FALSE (QLAlertPresenter::askOkCancel ("", "Go on?"));
    }
    EXPECT_NE (&QLAlertPresenter::current(), &recorder);

    const auto alerts = recorder.alerts();
    ASSERT_EQ (alerts.size(), 3u);
    EXPECT_EQ (alerts[0].title, "Script Error");
    EXPECT_EQ (alerts[0].text, "line 3");
    EXPECT_EQ (alerts[0].buttons, juce::StringArray ("OK"));
    EXPECT_EQ (alerts[1].buttons, juce::StringArray ("OK", "Cancel"));
    EXPECT_EQ (alerts[1].icon, QLAlert::Icon::question);
}

TEST (QLAlertPresenter, ScopesNestAndRestoreTheEarlierPresenter)
{
    QLRecordingAlertPresenter outer, inner;
    QLScopedAlertPresenter outerScope (outer);
    {
        QLScopedAlertPresenter innerScope (inner);
        QLAlertPresenter::showMessage ("a", "b");
    }
    QLAlertPresenter::showMessage ("c", "d");
    EXPECT_EQ (inner.count(), 1);
    EXPECT_EQ (outer.count(), 1);
    EXPECT_EQ (outer.alerts()[0].title, "c");
}
