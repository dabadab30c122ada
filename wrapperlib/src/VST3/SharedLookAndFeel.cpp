#include "wrapperlib/src/VST3/SharedLookAndFeel.h"

#include "jucekestovalib/src/graphics/KLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Kestova::WrapperLib {

// The editor library's look-and-feel (the skin's colours, fonts and JUCE widget drawing) is the
// process's; its own singleton serialises creation and destruction.

juce::LookAndFeel& SharedLookAndFeel::GetInstance()
{
    return *JuceKestovaLib::KLookAndFeel::GetInstance();
}

void SharedLookAndFeel::DeleteInstance()
{
    // With it go the colour table, the font cache and the image cache the editors used.
    JuceKestovaLib::KLookAndFeel::ReleaseEditorResources();
}

bool SharedLookAndFeel::HasInstance()
{
    return JuceKestovaLib::KLookAndFeel::HasInstance();
}

} // namespace Kestova::WrapperLib
