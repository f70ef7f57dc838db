#pragma once

#include "QLJuce.h"

#include <map>
#include <mutex>
#include <vector>

/** A control of an alert form, shown above its buttons. `askForm` writes what the user left in
    it back into the field: the text of a text field, the chosen item of a combo box, the state
    of a toggle. */
struct QLAlertField
{
    enum class Kind { text, combo, toggle };

    Kind kind = Kind::text;
    juce::String name;          // the key the form's caller reads the answer back by
    juce::String label;         // shown beside a text field or combo box
    juce::String text;          // text field: its contents; combo: the chosen item; toggle: its caption
    juce::StringArray items;    // combo: the choices
    int maxLength = 0;          // text field: the most characters it takes, 0 for no limit
    bool on = false;            // toggle: its state
    int width = 200, height = 20;   // toggle: its size
    /** Text field: when not empty, the form's first button is refused while the field holds
        nothing but blanks, and this text is shown in the form instead of its message. */
    juce::String refusalWhenEmpty;

    static QLAlertField textField (const juce::String& name, const juce::String& label,
                                   const juce::String& text = {}, int maxLength = 0);
    /** A text field that the form's first button refuses while it is empty, saying why. */
    static QLAlertField requiredTextField (const juce::String& name, const juce::String& label,
                                           const juce::String& refusal, int maxLength = 0);
    static QLAlertField comboBox (const juce::String& name, const juce::String& label,
                                  const juce::StringArray& items, const juce::String& chosen);
    static QLAlertField toggle (const juce::String& name, const juce::String& caption, bool on,
                                int width, int height);
};

/** What an alert box shows: a title, a text, the icon and the buttons in order (the first is the
    default, "OK" when none are given); a form adds its fields and may embed one component
    (not owned, shown below the fields). */
struct QLAlert
{
    enum class Icon { none, info, warning, question };

    juce::String title;
    juce::String text;
    juce::StringArray buttons;
    Icon icon = Icon::warning;
    std::vector<QLAlertField> fields {};
    juce::Component* component = nullptr;

    /** The field of that name, or null. */
    QLAlertField* field (const juce::String& name);
    const QLAlertField* field (const juce::String& name) const;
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
    /** A modal form: like `ask`, and the fields then hold what the user left in them (they
        keep their given values when the box is cancelled). Only the message thread may ask. */
    virtual int askForm (QLAlert& alert)  { return ask (alert); }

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
    int askForm (QLAlert& alert) override;
};

/** A presenter for tests: keeps every alert it is given, from any thread, and answers `ask` with
    the button index set by `setAnswer` (0, the first button, by default). */
class QLRecordingAlertPresenter final : public QLAlertPresenter
{
public:
    void show (const QLAlert& alert) override;
    int ask (const QLAlert& alert) override;

    /** Fills forms like a user: each field of that name then takes the value (a text, a
        combo box's item, a toggle's bool); typed text is cut at the field's length limit. */
    int askForm (QLAlert& alert) override;

    void setAnswer (int buttonIndex);
    void setFieldAnswer (const juce::String& name, const juce::var& value);
    std::vector<QLAlert> alerts() const;
    int count() const;
    void clear();

private:
    mutable std::mutex lock;
    std::vector<QLAlert> shown;
    int answer = 0;
    std::map<juce::String, juce::var> fieldAnswers;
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
