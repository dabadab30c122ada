#pragma once

namespace Kestova::JuceKestovaLib::DeclarativeUI {

// A component whose text field takes the keyboard's focus when asked (the preset browser's search
// bar answers Ctrl+F through it), so that the builder needs to know no such component's class.
class ITextFocus
{
public:
    virtual ~ITextFocus() = default;
    virtual void FocusText() = 0;
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
