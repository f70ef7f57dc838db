#include "platform/alerts/QLAlertPresenter.h"

#include <atomic>

namespace
{
std::atomic<QLAlertPresenter*> installed { nullptr };

QLAlertPresenter* installedOrNull() { return installed.load(); }

juce::MessageBoxIconType toJuceIcon (QLAlert::Icon icon)
{
    switch (icon)
    {
        case QLAlert::Icon::info:     return juce::MessageBoxIconType::InfoIcon;
        case QLAlert::Icon::warning:  return juce::MessageBoxIconType::WarningIcon;
        case QLAlert::Icon::question: return juce::MessageBoxIconType::QuestionIcon;
        case QLAlert::Icon::none:     break;
    }
    return juce::MessageBoxIconType::NoIcon;
}

juce::StringArray buttonsOf (const QLAlert& alert)
{
    return alert.buttons.isEmpty() ? juce::StringArray { "OK" } : alert.buttons;
}
}

//==============================================================================
QLAlertPresenter& QLAlertPresenter::current()
{
    if (auto* presenter = installedOrNull())
        return *presenter;

    static QLJuceAlertPresenter production;
    return production;
}

void QLAlertPresenter::install (QLAlertPresenter* presenter)
{
    installed.store (presenter);
}

void QLAlertPresenter::showMessage (const juce::String& title, const juce::String& text, QLAlert::Icon icon)
{
    current().show ({ title, text, { "OK" }, icon });
}

bool QLAlertPresenter::askOkCancel (const juce::String& title, const juce::String& text, QLAlert::Icon icon)
{
    return current().ask ({ title, text, { "OK", "Cancel" }, icon }) == 0;
}

//==============================================================================
void QLJuceAlertPresenter::show (const QLAlert& alert)
{
    // Always posted: a box opened from inside a paint or a listener call would otherwise run
    // before the caller has finished, and a worker thread may not touch windows at all.
    const auto buttons = buttonsOf (alert);
    const auto icon = toJuceIcon (alert.icon);
    const auto title = alert.title;
    const auto text = alert.text;

    juce::MessageManager::callAsync ([=]
    {
        auto options = juce::MessageBoxOptions().withIconType (icon).withTitle (title).withMessage (text);
        for (const auto& button : buttons)
            options = options.withButton (button);
        juce::AlertWindow::showAsync (options, nullptr);
    });
}

int QLJuceAlertPresenter::ask (const QLAlert& alert)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || ! mm->isThisTheMessageThread())
    {
        // Nobody can answer from here; the first button is the default answer.
        jassertfalse;
        return 0;
    }

    const auto buttons = buttonsOf (alert);
    const auto icon = toJuceIcon (alert.icon);

#if JUCE_MODAL_LOOPS_PERMITTED
    if (buttons.size() == 1)
    {
        juce::AlertWindow::showMessageBox (icon, alert.title, alert.text, buttons[0]);
        return 0;
    }

    juce::AlertWindow window (alert.title, alert.text, icon);
    for (int i = 0; i < buttons.size(); ++i)
        // The return codes run 1..n so that 0 stays "closed without a button".
        window.addButton (buttons[i], i + 1,
                          i == 0 ? juce::KeyPress (juce::KeyPress::returnKey) : juce::KeyPress(),
                          i == buttons.size() - 1 ? juce::KeyPress (juce::KeyPress::escapeKey) : juce::KeyPress());

    const int result = window.runModalLoop();
    // Closing the box without a button counts as the last one (Cancel).
    return result > 0 ? result - 1 : buttons.size() - 1;
#else
    juce::ignoreUnused (icon);
    jassertfalse;
    return 0;
#endif
}

//==============================================================================
void QLRecordingAlertPresenter::show (const QLAlert& alert)
{
    const std::lock_guard<std::mutex> guard (lock);
    shown.push_back (alert);
}

int QLRecordingAlertPresenter::ask (const QLAlert& alert)
{
    const std::lock_guard<std::mutex> guard (lock);
    shown.push_back (alert);
    return answer;
}

void QLRecordingAlertPresenter::setAnswer (int buttonIndex)
{
    const std::lock_guard<std::mutex> guard (lock);
    answer = buttonIndex;
}

std::vector<QLAlert> QLRecordingAlertPresenter::alerts() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return shown;
}

int QLRecordingAlertPresenter::count() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return (int) shown.size();
}

void QLRecordingAlertPresenter::clear()
{
    const std::lock_guard<std::mutex> guard (lock);
    shown.clear();
}

//==============================================================================
QLScopedAlertPresenter::QLScopedAlertPresenter (QLAlertPresenter& presenter)
    : previous (installed.exchange (&presenter))
{
}

QLScopedAlertPresenter::~QLScopedAlertPresenter()
{
    installed.store (previous);
}
