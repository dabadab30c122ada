#pragma once

// The about box that the editor's "OpenAbout" command shows: a component registered as
// "AboutPanel" that the dialogs library makes (element "aboutpanel"). The builder shows it through
// its smart component; this marks the class it must be.

namespace Kestova::JuceKestovaLib::DeclarativeUI {

class IAboutPanel
{
public:
    virtual ~IAboutPanel() = default;
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
