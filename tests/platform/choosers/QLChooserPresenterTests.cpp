#include "platform/choosers/QLChooserPresenter.h"

#include "ExternalTool.h"
#include "QLTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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

    // The program's own chooser, answered at the keyboard: a whole path typed into the name field
    // and one Return give that file, to open as to save (the framework's browser alone only shows
    // the file's folder at the first Return). The keys are typed again while the box has not
    // taken them yet, over what an earlier try left in the field.
    TEST (QLJuceChooserPresenter, AWholePathTypedToAFileAnswersWithOneReturn)
    {
        qltest::prepareXServer();
        juce::ScopedJuceInitialiser_GUI gui;
        qltest::TempFolder folder;
        const auto sounds = folder.get().getChildFile ("sounds");
        ASSERT_TRUE (sounds.createDirectory());
        const auto rain = sounds.getChildFile ("rain.txt");
        ASSERT_TRUE (rain.replaceWithText ("rain"));

        struct Case { const char* name; QLChooserRequest::Mode mode; juce::File answer; };
        const Case cases[] = {
            { "open", QLChooserRequest::Mode::openFiles, rain },
            { "save", QLChooserRequest::Mode::save, sounds.getChildFile ("new.txt") },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            QLChooserRequest request;
            request.title = juce::String ("Chooser keys ") + c.name;
            request.initialLocation = folder.get();
            request.patterns = "*.txt";
            request.mode = c.mode;
            request.native = false;

            std::atomic<bool> answered { false };
            std::thread keys ([&]
            {
                auto isAnswered = [&answered] { return answered.load(); };
                qltest::repeatUntil ([&c]
                {
                    qltest::runExternalTool ({ "xdotool", "key", "--clearmodifiers", "ctrl+a", "type", "--delay", "20",
                                               c.answer.getFullPathName() });
                    qltest::runExternalTool ({ "xdotool", "key", "--clearmodifiers", "Return" });
                }, isAnswered);
                // A box that never answered is closed, so that the test ends and says so.
                while (! answered)
                    qltest::repeatUntil ([] { qltest::runExternalTool ({ "xdotool", "key", "--clearmodifiers", "Escape" }); }, isAnswered);
            });
            QLJuceChooserPresenter presenter;
            const auto chosen = presenter.choose (request);
            answered = true;
            keys.join();
            juce::StringArray paths;
            for (const auto& file : chosen)
                paths.add (file.getFullPathName());
            EXPECT_EQ (paths.joinIntoString (";"), c.answer.getFullPathName());
        }
    }
}
