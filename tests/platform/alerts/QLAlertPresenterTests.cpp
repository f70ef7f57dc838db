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

TEST (QLAlertPresenter, RecordingFormsFillFieldsByNameWithinTheirLimits)
{
    QLRecordingAlertPresenter recorder;
    recorder.setAnswer (1);
    recorder.setFieldAnswer ("DBName", juce::String::repeatedString ("n", 40));
    recorder.setFieldAnswer ("tmpl", "FX");
    recorder.setFieldAnswer ("lang", true);
    recorder.setFieldAnswer ("bad", "Nope");

    QLAlert form { "Create", {}, { "Cancel", "OK" } };
    form.fields = { QLAlertField::textField ("DBName", "Name:", {}, 27),
                    QLAlertField::comboBox ("tmpl", "Template:", { "Music", "FX" }, "Music"),
                    QLAlertField::comboBox ("bad", "Other:", { "Yes" }, "Yes"),
                    QLAlertField::toggle ("lang", "Local", false, 200, 20),
                    QLAlertField::textField ("untouched", "Left:", "as is") };

    EXPECT_EQ (recorder.askForm (form), 1);
    EXPECT_EQ (form.field ("DBName")->text.length(), 27);
    EXPECT_EQ (form.field ("tmpl")->text, "FX");
    EXPECT_EQ (form.field ("bad")->text, "Yes");    // not one of its items
    EXPECT_TRUE (form.field ("lang")->on);
    EXPECT_EQ (form.field ("untouched")->text, "as is");
    EXPECT_EQ (form.field ("missing"), nullptr);

    // What was put to the user is recorded before it was filled in.
    ASSERT_EQ (recorder.count(), 1);
    EXPECT_TRUE (recorder.alerts()[0].field ("DBName")->text.isEmpty());
}
