#include "platform/alerts/QLAlertPresenter.h"
#include "platform/displays/QLDialogPlacement.h"
#include "platform/focus/QLFocusRings.h"
#include "platform/owners/QLWindowOwner.h"
#include "platform/text/QLUTF8Text.h"

#include <cstdlib>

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
QLAlertField QLAlertField::textField (const juce::String& name, const juce::String& label,
                                      const juce::String& text, int maxLength)
{
    QLAlertField f;
    f.name = name;
    f.label = label;
    f.text = text;
    f.maxLength = juce::jmax (0, maxLength);
    return f;
}

QLAlertField QLAlertField::requiredTextField (const juce::String& name, const juce::String& label,
                                              const juce::String& refusal, int maxLength)
{
    auto f = textField (name, label, {}, maxLength);
    f.refusalWhenEmpty = refusal;
    return f;
}

QLAlertField QLAlertField::comboBox (const juce::String& name, const juce::String& label,
                                     const juce::StringArray& items, const juce::String& chosen)
{
    QLAlertField f;
    f.kind = Kind::combo;
    f.name = name;
    f.label = label;
    f.items = items;
    f.text = chosen;
    return f;
}

QLAlertField QLAlertField::toggle (const juce::String& name, const juce::String& caption, bool on,
                                   int width, int height)
{
    QLAlertField f;
    f.kind = Kind::toggle;
    f.name = name;
    f.text = caption;
    f.on = on;
    f.width = width;
    f.height = height;
    return f;
}

QLAlertField* QLAlert::field (const juce::String& name)
{
    for (auto& f : fields)
        if (f.name == name)
            return &f;
    return nullptr;
}

const QLAlertField* QLAlert::field (const juce::String& name) const
{
    return const_cast<QLAlert*> (this)->field (name);
}

//==============================================================================
namespace
{
/** The presenter of stand-in hosts, where no window may open: appends each alert's title and
    text, one line each, to the file that the environment variable QL_ALERT_FILE names, and
    answers the first button. `current` picks it when that variable is set and nothing is
    installed (the companion libraries run inside such hosts, with no display). */
class QLFileAlertPresenter final : public QLAlertPresenter
{
public:
    explicit QLFileAlertPresenter (juce::File f) : file (std::move (f)) {}

    void show (const QLAlert& alert) override  { ask (alert); }

    int ask (const QLAlert& alert) override
    {
        const std::lock_guard<std::mutex> held (lock);
        // Written as it stands: the texts' own line breaks (CR LF in some) are part of what is shown.
        juce::FileOutputStream out (file);
        if (out.openedOk())
            out.writeText (alert.title + "\n" + alert.text + "\n", false, false, nullptr);
        return 0;
    }

private:
    std::mutex lock;
    juce::File file;
};
}

QLAlertPresenter& QLAlertPresenter::current()
{
    if (auto* presenter = installedOrNull())
        return *presenter;

    if (const char* alertFile = std::getenv ("QL_ALERT_FILE"); alertFile != nullptr && *alertFile != 0)
    {
        static QLFileAlertPresenter recording { juce::File (QLUTF8Text::toString (alertFile)) };
        return recording;
    }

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
        auto options = juce::MessageBoxOptions().withIconType (icon).withTitle (title).withMessage (text)
                                                .withAssociatedComponent (QLDialogPlacement::dialogParent());
        for (const auto& button : buttons)
            options = options.withButton (button);
        juce::AlertWindow::showAsync (options, nullptr);

        // The box is the newest modal window and takes the clicks; without a window manager a
        // window that was opened just before it (a command's modal window) can still come up
        // over it, so it is raised once it is up.
        if (auto* modal = juce::ModalComponentManager::getInstanceWithoutCreating())
            if (auto* box = modal->getModalComponent (0))
            {
                // Made by the framework, it meets the same late notice of the screen's corner as
                // the boxes made here.
                if (auto* alertBox = dynamic_cast<juce::AlertWindow*> (box))
                {
                    QLFocusRings::ringControls (*alertBox);
                    QLDialogPlacement::showWherePlaced (*alertBox);
                    alertBox->grabKeyboardFocus();
                }

                juce::Timer::callAfterDelay (300, [keep = juce::Component::SafePointer<juce::Component> (box)]
                {
                    if (keep != nullptr && keep->isOnDesktop())
                        QLWindowOwner::raise (*keep);
                });
            }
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
    juce::AlertWindow window (alert.title, alert.text, icon, QLDialogPlacement::dialogParent());
    // The return codes run 1..n so that 0 stays "closed without a button"; a box of one button
    // answers Return and Escape alike.
    for (int i = 0; i < buttons.size(); ++i)
        window.addButton (buttons[i], i + 1,
                          i == 0 ? juce::KeyPress (juce::KeyPress::returnKey) : juce::KeyPress(),
                          i == buttons.size() - 1 ? juce::KeyPress (juce::KeyPress::escapeKey) : juce::KeyPress());

    QLFocusRings::ringControls (window);
    // Laid out on the stack, at the screen's corner first: shown anew where its layout put it.
    QLDialogPlacement::showWherePlaced (window);
    const int result = window.runModalLoop();
    // Closing the box without a button counts as the last one (Cancel).
    return result > 0 ? result - 1 : buttons.size() - 1;
#else
    juce::ignoreUnused (icon);
    jassertfalse;
    return 0;
#endif
}

int QLJuceAlertPresenter::askForm (QLAlert& alert)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || ! mm->isThisTheMessageThread())
    {
        jassertfalse;
        return 0;
    }

#if JUCE_MODAL_LOOPS_PERMITTED
    const auto buttons = buttonsOf (alert);
    // The window shows custom components without owning them: the toggles are made before it
    // so that they outlive it.
    std::vector<std::unique_ptr<juce::ToggleButton>> toggles;
    juce::AlertWindow window (alert.title, alert.text, toJuceIcon (alert.icon), QLDialogPlacement::dialogParent());

    // Tab walks the controls in the order the form lists them, then the buttons; the first
    // control has the keyboard when the window opens (the framework's own order puts the
    // buttons first, so a name typed at once went nowhere and Return answered for it).
    int focusOrder = 0;
    std::vector<juce::TextEditor*> editors;

    for (auto& f : alert.fields)
    {
        juce::Component* control = nullptr;

        switch (f.kind)
        {
            case QLAlertField::Kind::text:
                window.addTextEditor (f.name, f.text, f.label);
                control = window.getTextEditor (f.name);
                if (f.maxLength > 0)
                    window.getTextEditor (f.name)->setInputRestrictions (f.maxLength);
                editors.push_back (window.getTextEditor (f.name));
                break;
            case QLAlertField::Kind::combo:
                window.addComboBox (f.name, f.items, f.label);
                control = window.getComboBoxComponent (f.name);
                window.getComboBoxComponent (f.name)->setText (f.text, juce::dontSendNotification);
                break;
            case QLAlertField::Kind::toggle:
            {
                auto toggle = std::make_unique<juce::ToggleButton> (f.text);
                // The box writes a custom component's name above it: the toggle's caption is
                // its own text, so the name stays empty and the caption shows once.
                toggle->setName ({});
                toggle->setComponentID (f.name);
                toggle->setSize (f.width, f.height);
                toggle->setToggleState (f.on, juce::dontSendNotification);
                window.addCustomComponent (toggle.get());
                control = toggle.get();
                toggles.push_back (std::move (toggle));
                break;
            }
        }

        control->setExplicitFocusOrder (++focusOrder);
    }

    if (alert.component != nullptr)
    {
        window.addCustomComponent (alert.component);
        alert.component->setExplicitFocusOrder (++focusOrder);
    }

    for (int i = 0; i < buttons.size(); ++i)
        window.addButton (buttons[i], i + 1,
                          i == 0 ? juce::KeyPress (juce::KeyPress::returnKey) : juce::KeyPress(),
                          i == buttons.size() - 1 ? juce::KeyPress (juce::KeyPress::escapeKey) : juce::KeyPress());

    juce::TextButton* firstButton = nullptr;
    for (int i = 0; i < buttons.size(); ++i)
        for (auto* child : window.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getName() == buttons[i])
            {
                button->setExplicitFocusOrder (++focusOrder);
                if (i == 0)
                    firstButton = button;
            }

    // A field the form cannot go on without: its first button (and Return) is refused while the
    // field is blank, and the form says so where its message was.
    if (firstButton != nullptr)
    {
        firstButton->onClick = [&window, &alert, &editors, firstButton]
        {
            size_t editorIndex = 0;
            for (auto& f : alert.fields)
            {
                if (f.kind != QLAlertField::Kind::text)
                    continue;
                auto* editor = editors[editorIndex++];
                if (f.refusalWhenEmpty.isNotEmpty() && editor->getText().trim().isEmpty())
                {
                    window.setMessage (f.refusalWhenEmpty);
                    editor->grabKeyboardFocus();
                    return;
                }
            }
            window.exitModalState (firstButton->getCommandID());
        };
    }

    QLFocusRings::ringControls (window);
    // Laid out on the stack, at the screen's corner first: shown anew where its layout put it.
    QLDialogPlacement::showWherePlaced (window);
    if (! editors.empty() || ! alert.fields.empty() || alert.component != nullptr)
        if (auto* first = juce::KeyboardFocusTraverser().getDefaultComponent (&window))
            first->grabKeyboardFocus();

    const int result = window.runModalLoop();
    const int index = result > 0 ? result - 1 : buttons.size() - 1;

    size_t toggleIndex = 0;
    for (auto& f : alert.fields)
    {
        switch (f.kind)
        {
            case QLAlertField::Kind::text:   f.text = window.getTextEditorContents (f.name); break;
            case QLAlertField::Kind::combo:  f.text = window.getComboBoxComponent (f.name)->getText(); break;
            case QLAlertField::Kind::toggle: f.on = toggles[toggleIndex++]->getToggleState(); break;
        }
    }

    return index;
#else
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

int QLRecordingAlertPresenter::askForm (QLAlert& alert)
{
    const std::lock_guard<std::mutex> guard (lock);

    // The alert is recorded as it was put to the user, before the answers are filled in.
    shown.push_back (alert);

    for (auto& f : alert.fields)
    {
        const auto found = fieldAnswers.find (f.name);
        if (found == fieldAnswers.end())
            continue;

        if (f.kind == QLAlertField::Kind::toggle)
            f.on = (bool) found->second;
        else if (f.kind == QLAlertField::Kind::combo)
            f.text = f.items.contains (found->second.toString()) ? found->second.toString() : f.text;
        else
            f.text = f.maxLength > 0 ? found->second.toString().substring (0, f.maxLength)
                                     : found->second.toString();
    }

    return answer;
}

void QLRecordingAlertPresenter::setFieldAnswer (const juce::String& name, const juce::var& value)
{
    const std::lock_guard<std::mutex> guard (lock);
    fieldAnswers[name] = value;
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
