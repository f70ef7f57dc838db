// Times the typing assistance over Debian's en_US dictionary, each case beside its reference:
//   1. the spelling service's check and suggestions of a misspelt word (SSCELookupWord:
//      lower-casing, the kit's session over hunspell, the replacement map, the list's reading),
//      beside hunspell's own spell and suggest of the same words;
//   2. getCompletions per keystroke, the words typed letter by letter, over the completion list
//      made from the dictionary's words (mean and worst keystroke);
//   3. the spell checker's walk rule over 10,000 records of 20 words (one record in twenty with a
//      misspelt word), beside the bare best-suggestion calls for the same words;
//   4. customizeTypeAhead of 100,000 distinct facet values, beside a bare hash-set dedupe and
//      sort of the same values;
//   5. how long requestSuggestions holds the message thread while a 50 ms query runs.
// Each case runs several times; the best is printed with its ratio to its reference.
//
//   xvfb-run -a -s "-screen 0 1280x800x24" bench_typing

#include "QLTestSupport.h"
#include "BenchSupport.h"
#include "app/preferences/QLApplication.h"
#include "foundation/crypto/JUCEBlowFish.h"
#include "tags/suggest/QLAutoSuggest.h"
#include "tags/suggest/QLTypeAheadPrefs.h"
#include "tags/spelling/SSCELookupWord.h"
#include "tags/suggest/TextEditComponent.h"
#include "tags/spellcheck/QLSpellCheckWorker.h"

#include <hunspell.hxx>

#include <cstdio>
#include <functional>
#include <thread>
#include <unordered_set>

namespace
{
const char* const dictionaryBase = "/usr/share/hunspell/en_US";

double bestOf (int runs, const std::function<void()>& work)
{
    double best = 1.0e9;
    for (int i = 0; i < runs; ++i)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        work();
        best = juce::jmin (best, juce::Time::getMillisecondCounterHiRes() - start);
    }
    return best;
}

void report (const char* what, double ms, const char* reference, double referenceMs)
{
    std::printf ("%-58s %10.3f ms   %-34s %10.3f ms   x%.2f\n", what, ms, reference, referenceMs,
                 referenceMs > 0 ? ms / referenceMs : 0.0);
}

juce::StringArray dictionaryWords()
{
    juce::StringArray lines, words;
    juce::File (juce::String (dictionaryBase) + ".dic").readLines (lines);
    for (int i = 1; i < lines.size(); ++i)
        if (const auto word = lines[i].upToFirstOccurrenceOf ("/", false, false).trim(); word.isNotEmpty())
            words.add (word);
    return words;
}

/** Every n-th lower-case word of five letters or more, two inner letters swapped. */
juce::StringArray misspeltWords (const juce::StringArray& words, int count)
{
    juce::StringArray misspelt;
    for (int i = 0; i < words.size() && misspelt.size() < count; i += 97)
    {
        auto word = words[i];
        if (word.length() < 5 || word != word.toLowerCase() || word.containsAnyOf ("'"))
            continue;
        misspelt.add (word.substring (0, 1) + word.substring (2, 3) + word.substring (1, 2) + word.substring (3));
    }
    return misspelt;
}
}

int main()
{
    juce::ScopedJuceInitialiser_GUI gui;
    // The suggestion bubble of case 5 is a window: without the program's forgiving X error
    // handler (which only an application object installs) Xlib ends the process on the first
    // error the server reports.
    qltest::prepareXServer();

    const auto scratch = qlbench::runFolder ("bench-typing");
    const auto program = scratch.getChildFile ("program"), support = scratch.getChildFile ("support");
    program.getChildFile ("Resources").createDirectory();
    support.createDirectory();
    QLApplication::setProgramFolderOverride (program);
    QLApplication::setSupportFolderOverride (support);
    auto app = QLApplication::getInstance();

    const auto words = dictionaryWords();
    program.getChildFile ("Resources/qllex.clx").replaceWithText (juce::String (dictionaryBase) + "\n");
    {
        const auto text = words.joinIntoString ("\n");
        const juce::MemoryBlock plain (text.toRawUTF8(), text.getNumBytesAsUTF8());
        const auto block = JUCEBlowFish::encryptMemoryBlock (plain, JUCEBlowFish::Key (SSCELookupWord::defaultCompletionListKey));
        program.getChildFile ("Resources/qllex.enc").replaceWithData (block.getData(), block.getSize());
    }

    double openMs = 0;
    std::unique_ptr<SSCELookupWord> spelling;
    openMs = bestOf (1, [&] { spelling = std::make_unique<SSCELookupWord>(); });
    std::printf ("opening the lexicons and the %d-word completion list: %.1f ms\n\n", words.size(), openMs);

    // 1. Check and suggest.
    {
        const auto misspelt = misspeltWords (words, 60);
        Hunspell bare ((juce::String (dictionaryBase) + ".aff").toRawUTF8(), (juce::String (dictionaryBase) + ".dic").toRawUTF8());
        size_t bareCount = 0, ourCount = 0;
        const auto ours = bestOf (3, [&]
        {
            for (const auto& word : misspelt)
                ourCount += (size_t) spelling->getSuggestions (word).size() + (spelling->isCorrect (word) ? 1 : 0);
        });
        const auto reference = bestOf (3, [&]
        {
            for (const auto& word : misspelt)
                bareCount += bare.suggest (word.toStdString()).size() + (bare.spell (word.toStdString()) ? 1 : 0);
        });
        std::printf ("1. %d misspelt words, per word:\n", misspelt.size());
        report ("   check + suggestions (SSCELookupWord)", ours / misspelt.size(), "hunspell spell + suggest", reference / misspelt.size());

        const auto correct = words.begin();
        const auto checkOurs = bestOf (3, [&] { for (int i = 0; i < 5000; ++i) spelling->isCorrect (correct[i * 9]); });
        const auto checkBare = bestOf (3, [&] { for (int i = 0; i < 5000; ++i) bare.spell (correct[i * 9].toLowerCase().toStdString()); });
        report ("   check of a correct word (isCorrect)", checkOurs / 5000, "hunspell spell", checkBare / 5000);
    }

    // 2. Completions per keystroke.
    {
        const juce::StringArray typed { "rain", "thunderstorm", "helicopter", "explosion", "footsteps", "Ambience",
                                        "WHOOSH", "creak", "distant", "metallic" };
        double total = 0, worst = 0;
        int keystrokes = 0;
        juce::StringArray slow;
        for (const auto& word : typed)
            for (int n = 1; n <= word.length(); ++n)
            {
                const auto prefix = word.substring (0, n);
                const auto ms = bestOf (2, [&] { spelling->getCompletions (prefix); });
                total += ms;
                worst = juce::jmax (worst, ms);
                ++keystrokes;
                if (ms >= 10.0)
                    slow.add ("\"" + prefix + "\" " + juce::String (ms, 1) + " ms");
            }
        std::printf ("\n2. getCompletions over %d keystrokes: mean %.3f ms, worst %.3f ms\n", keystrokes, total / keystrokes, worst);
        if (! slow.isEmpty())
            std::printf ("   10 ms or more: %s\n", slow.joinIntoString (", ").toRawUTF8());
    }

    // 3. The walk's rule over 10,000 records of 20 words.
    {
        juce::StringArray records;
        const auto misspelt = misspeltWords (words, 600);
        juce::Random random (7);
        for (int r = 0; r < 10000; ++r)
        {
            juce::StringArray recordWords;
            for (int w = 0; w < 20; ++w)
            {
                auto word = words[random.nextInt (words.size())];
                recordWords.add (word);
            }
            if (r % 20 == 0)
                recordWords.set (10, misspelt[r / 20 % misspelt.size()]);
            records.add (recordWords.joinIntoString (" "));
        }
        int found = 0;
        const auto ours = bestOf (1, [&]
        {
            for (const auto& text : records)
                found += QLSpellCheckWorker::containsMisspeltWord (text, *spelling) ? 1 : 0;
        });
        const auto reference = bestOf (1, [&]
        {
            for (const auto& text : records)
            {
                juce::StringArray tokens;
                tokens.addTokens (text, " ", {});
                for (const auto& token : tokens)
                    if (token.length() > 2 && spelling->getBestSuggestion (token).isNotEmpty())
                        break;
            }
        });
        std::printf ("\n3. 10,000 records x 20 words (%d with a misspelt word found):\n", found);
        report ("   QLSpellCheckWorker::containsMisspeltWord", ours, "bare getBestSuggestion per word", reference);
    }

    // 4. A field's word list from 100,000 distinct values.
    {
        juce::StringArray values;
        for (int i = 0; i < 100000; ++i)
            values.add ("Value " + juce::String (i * 7919 % 100003));
        TypeAheadDatabase database;
        database.facetTableNames = [] { return juce::StringArray ("Library"); };
        database.distinctValues = [&values] (const juce::String&) { return values; };
        app->v5Prefs.setProperty ("typeaheadmetatag", false, nullptr);
        int size = 0;
        const auto ours = bestOf (3, [&]
        {
            TextEditComponent editor (true);
            customizeTypeAhead (&editor, &database, "Library");
            size = dynamic_cast<RDBProvider*> (editor.getEditor().getProvider())->getWordList().size();
        });
        const auto reference = bestOf (3, [&]
        {
            std::unordered_set<juce::String> seen;
            juce::StringArray list;
            for (const auto& value : values)
                if (seen.insert (value.toLowerCase()).second)
                    list.add (value);
            list.sort (true);
        });
        std::printf ("\n4. %d distinct values into a word list:\n", size);
        report ("   customizeTypeAhead", ours, "hash-set dedupe + sort", reference);
    }

    // 5. The message thread's wait in requestSuggestions while a query runs.
    {
        struct SlowDelegate : public AutoSuggestDelegate
        {
            std::atomic<bool> started { false };
            juce::ValueTree getSuggestions (const juce::String&) override
            {
                started = true;
                juce::Thread::sleep (50);
                return {};
            }
            boost::shared_ptr<QLCFDictionary> suggestFacetValues (const juce::String&) override  { return nullptr; }
            void facetChosen (const juce::String&, const juce::String&) override {}
            void playlistChosen (int, const juce::String&) override {}
            juce::String getSearchText() override                  { return "rain"; }
            juce::Point<int> getPopupPosition (int) override        { return {}; }
            bool searchFieldHasFocus() override                     { return true; }
            void focusSearchField() override {}
        } delegate;

        QLAutoSuggest suggest (delegate);
        suggest.requestSuggestions();
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 5000;
        while (! delegate.started && juce::Time::getMillisecondCounterHiRes() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        juce::Thread::sleep (10);   // 10 ms into the 50 ms query
        const auto waited = bestOf (1, [&] { suggest.requestSuggestions(); });
        const auto idle = bestOf (5, [&] { suggest.requestSuggestions(); });
        suggest.dismiss();
        std::printf ("\n5. requestSuggestions: %.3f ms while a 50 ms query ran (from 10 ms into it), %.4f ms with none\n",
                     waited, idle);
    }

    spelling = nullptr;
    app = nullptr;
    QLApplication::setProgramFolderOverride ({});
    QLApplication::setSupportFolderOverride ({});
    scratch.deleteRecursively();
    return 0;
}
