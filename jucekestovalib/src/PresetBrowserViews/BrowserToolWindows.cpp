/*
 * Holds the one maker in a function static, built on first use.
 */
#include "jucekestovalib/src/PresetBrowserViews/BrowserToolWindows.h"

namespace Kestova::JuceKestovaLib {

TutorialEditorWindowMaker& TutorialEditorWindows()
{
    static TutorialEditorWindowMaker maker;
    return maker;
}

} // namespace Kestova::JuceKestovaLib
