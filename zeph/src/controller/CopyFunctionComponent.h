#pragma once

// "copyfunctioncomp": one of the four function tabs, a toggle button that knows which function
// ("index", 0 to 3) it stands for. A right-button press that leaves it on opens a menu offering
// to copy the function to each of the three others; the choice emits "CopyTo" (the target's
// number, 1 to 4) and "CopyTo<n>" (no argument), for whatever the GUI XML connects. The button
// copies nothing itself. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "basictools/xml/XmlTools.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Kestova::Zeph {

class CopyFunctionComponent : public JuceKestovaLib::Button
{
public:
    // Runs the copy menu and answers the chosen item id (0: dismissed). The default shows it
    // modally at the button; tests answer it.
    using MenuRunner = std::function<int(juce::PopupMenu& menu, CopyFunctionComponent& owner)>;
    static void SetMenuRunner(MenuRunner runner);

    CopyFunctionComponent(const std::string& name, std::int32_t index);
    ~CopyFunctionComponent() override;

    // The widget factory's entry.
    static std::unique_ptr<CopyFunctionComponent> Create(XmlNode* element, const std::string& name,
                                                         JuceKestovaLib::DeclarativeUI::BuilderContext& context);

    // The three function numbers (1 to 4) the menu offers, in its order: all but this tab's own.
    static std::array<std::int32_t, 3> Targets(std::int32_t index);

    void mouseDown(const juce::MouseEvent& e) override;
    bool CreateSignal(const std::string& name) override;

    std::int32_t GetIndex() const { return mIndex; }

private:
    void Emit(std::int32_t target);

    std::int32_t mIndex;
    std::unique_ptr<JuceKestovaLib::DeclarativeUI::Signal<void(int)>> mCopyTo;
    std::array<std::unique_ptr<JuceKestovaLib::DeclarativeUI::Signal<void()>>, 4> mCopyToN;
};

} // namespace Kestova::Zeph
