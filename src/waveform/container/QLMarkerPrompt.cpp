#include "waveform/container/QLMarkerPrompt.h"

#include "widgets/freetype/FTFont.h"
#include "widgets/freetype/QLFreeType.h"

namespace
{
    /** The caption's "Bebas Neue": Debian's fonts-bebas-neue when installed, else a condensed
        bold face from the system fonts registered under that name. Registered once; the bytes
        stay for the whole run, as the font registry needs. */
    juce::Font promptCaptionFont()
    {
        static const bool registered = []
        {
            static juce::MemoryBlock data;
            for (const char* path : { "/usr/share/fonts/truetype/bebas-neue/BebasNeue-Regular.ttf",
                                      "/usr/share/fonts/opentype/bebas-neue/BebasNeue-Regular.otf",
                                      "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf" })
                if (juce::File (path).loadFileAsData (data) && data.getSize() > 0)
                    return QLFreeType::getInstance()->addFontData (data.getData(), (int) data.getSize(), "Bebas Neue", "Regular");
            return false;
        }();
        return registered ? FTFont::makeFont ("Bebas Neue", "Regular", 26.0f)
                          : juce::Font ("Bebas Neue", 26.0f, juce::Font::plain);
    }
}

QLMarkerPrompt::QLMarkerPrompt()
{
    caption.setText ("Marker Name:", juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centredRight);
    caption.setColour (juce::Label::textColourId, juce::Colour (0xff1f1c6b));
    caption.setFont (promptCaptionFont());
    // The caption's face is a narrow one; a wider stand-in is squeezed to fit, not cut short.
    caption.setMinimumHorizontalScale (0.4f);
    addAndMakeVisible (caption);

    editor.setMultiLine (false);
    editor.addListener (this);
    addAndMakeVisible (editor);

    // Neither button takes the focus, so the typed name stays in the editor whatever is clicked.
    cancelButton.setWantsKeyboardFocus (false);
    cancelButton.setMouseClickGrabsKeyboardFocus (false);
    cancelButton.addShortcut (juce::KeyPress (juce::KeyPress::escapeKey));
    cancelButton.setSize (100, 25);
    cancelButton.addListener (this);
    addAndMakeVisible (cancelButton);

    okButton.setWantsKeyboardFocus (false);
    okButton.setMouseClickGrabsKeyboardFocus (false);
    okButton.addShortcut (juce::KeyPress (juce::KeyPress::returnKey));
    okButton.changeWidthToFitText (25);
    okButton.addListener (this);
    addAndMakeVisible (okButton);
}

QLMarkerPrompt::~QLMarkerPrompt()
{
    editor.removeListener (this);
}

void QLMarkerPrompt::setMarkerName (const juce::String& text)
{
    editor.setText (text, true);
}

void QLMarkerPrompt::selectName()
{
    editor.selectAll();
}

juce::String QLMarkerPrompt::runForName()
{
    const int result = runModalLoop();
    return result == 1 ? editor.getText() : juce::String();
}

void QLMarkerPrompt::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xffd3d3d3));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
}

void QLMarkerPrompt::resized()
{
    caption.setBounds (5, 15, 110, 30);
    editor.setBounds (115, 15, 215, 30);
    okButton.setBounds (getWidth() - okButton.getWidth() - 5, 17, okButton.getWidth(), 25);
    cancelButton.setBounds (okButton.getX() - cancelButton.getWidth() - 10, 17, cancelButton.getWidth(), 25);
}

void QLMarkerPrompt::inputAttemptWhenModal()
{
    exitModalState (0);
}

void QLMarkerPrompt::buttonClicked (juce::Button* button)
{
    exitModalState (button == &okButton ? 1 : 0);
}

void QLMarkerPrompt::textEditorReturnKeyPressed (juce::TextEditor&)
{
    exitModalState (1);
}

void QLMarkerPrompt::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    exitModalState (0);
}
