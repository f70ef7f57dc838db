#pragma once

#include "QLJuce.h"

#include <mutex>
#include <vector>

/** What an alert box shows: a title, a text, the icon and the buttons in order (the first is the
    default, "OK" when none are given). */
struct QLAlert
{
    enum class Icon { none, info, warning, question };

    juce::String title;
    juce::String text;
    juce::StringArray buttons;
    Icon icon = Icon::warning;
};

/**
    The one place that puts message boxes in front of the user. Everything that alerts goes
    through the presenter installed here, so the program shows JUCE's alert windows while tests
    install a recording presenter that answers at once instead of waiting for a click.

    `show` never blocks: it returns at once and the box comes up on the message thread. `ask`
    waits for the answer and returns the index of the button pressed; the production presenter
    runs a modal loop for it, so only the message thread may ask.
*/
class QLAlertPresenter
{
public:
    virtual ~QLAlertPresenter() = default;

    virtual void show (const QLAlert& alert) = 0;
    virtual int ask (const QLAlert& alert) = 0;

    /** The installed presenter, or the production one when none is installed. */
    static QLAlertPresenter& current();

    /** Installs a presenter (not owned; null puts the production one back). */
    static void install (QLAlertPresenter* presenter);

    /** A one-button box with "OK". */
    static void showMessage (const juce::String& title, const juce::String& text,
                             QLAlert::Icon icon = QLAlert::Icon::warning);

    /** An "OK" / "Cancel" box; true when OK was pressed. */
    static bool askOkCancel (const juce::String& title, const juce::String& text,
                             QLAlert::Icon icon = QLAlert::Icon::question);
};

/** The production presenter over JUCE's alert windows. */
class QLJuceAlertPresenter final : public QLAlertPresenter
{
public:
    void show (const QLAlert& alert) override;
    int ask (const QLAlert& alert) override;
};

/** A presenter for tests: keeps every alert it is given, from any thread, and answers `ask` with
    the button index set by `setAnswer` (0, the first button, by default). */
class QLRecordingAlertPresenter final : public QLAlertPresenter
{
public:
    void show (const QLAlert& alert) override;
    int ask (const QLAlert& alert) override;

    void setAnswer (int buttonIndex);
    std::vector<QLAlert> alerts() const;
    int count() const;
    void clear();

private:
    mutable std::mutex lock;
    std::vector<QLAlert> shown;
    int answer = 0;
};

/** Installs a presenter for the lifetime of the object and puts the earlier one back after. */
class QLScopedAlertPresenter
{
public:
    explicit QLScopedAlertPresenter (QLAlertPresenter& presenter);
    ~QLScopedAlertPresenter();

private:
    QLAlertPresenter* previous;
    QLScopedAlertPresenter (const QLScopedAlertPresenter&) = delete;
    QLScopedAlertPresenter& operator= (const QLScopedAlertPresenter&) = delete;
};
