/*
 * Backs a function tab whose right-button press opens a menu of the three other functions and
 * sends the choice out as signals. mouseDown lets the base button settle its toggle state, builds
 * the menu from Targets, runs it through the shared runner and hands the picked function number to
 * Emit. CreateSignal makes the signals by name beforehand; those not asked for stay null and Emit
 * passes over them.
 */
#include "zeph/src/controller/CopyFunctionComponent.h"

#include <cstdlib>

namespace Kestova::Zeph {

using namespace JuceKestovaLib;
using namespace JuceKestovaLib::DeclarativeUI;

namespace {

// A local static, so it is built at first use; one runner serves all instances, and an empty one
// means the default menu path.
CopyFunctionComponent::MenuRunner& Runner()
{
    static CopyFunctionComponent::MenuRunner runner;
    return runner;
}

} // namespace

void CopyFunctionComponent::SetMenuRunner(MenuRunner runner)
{
    Runner() = std::move(runner);
}

CopyFunctionComponent::CopyFunctionComponent(const std::string& name, std::int32_t index)
    : Button(name, true), mIndex(index)
{
}

CopyFunctionComponent::~CopyFunctionComponent()
{
    // Runs while the signals are still alive: the members go only after this body.
    ExpireSlotConnections();
}

std::unique_ptr<CopyFunctionComponent> CopyFunctionComponent::Create(XmlNode* element, const std::string& name,
                                                                     BuilderContext& context)
{
    std::int32_t index = 0;
    // Copied to a string because atoi needs a terminator; a missing or non-numeric index gives 0.
    if (const XmlAttribute* a = element->first_attribute("index"))
        index = static_cast<std::int32_t>(std::atoi(std::string(a->value(), a->value_size()).c_str()));
    const ToggleAttributes record = GetToggleAttribute(element, context);
    auto button = std::make_unique<CopyFunctionComponent>(name, index);
    SetToggleAttributes(*button, record);
    return button;
}

// Index 1 stands for function 2, so it gets {1, 3, 4}; picking item 2 then yields function 3.
std::array<std::int32_t, 3> CopyFunctionComponent::Targets(std::int32_t index)
{
    switch (index) {
    case 0:
        return {2, 3, 4};
    case 1:
        return {1, 3, 4};
    case 2:
        return {1, 2, 4};
    default:
        return {1, 2, 3};
    }
}

bool CopyFunctionComponent::CreateSignal(const std::string& name)
{
    if (name == "CopyTo") {
        mCopyTo = std::make_unique<Signal<void(int)>>();
        RegisterSignal(name, mCopyTo.get());
        return true;
    }
    for (std::size_t n = 1; n <= mCopyToN.size(); ++n) {
        if (name == "CopyTo" + std::to_string(n)) {
            mCopyToN[n - 1] = std::make_unique<Signal<void()>>();
            RegisterSignal(name, mCopyToN[n - 1].get());
            return true;
        }
    }
    return Button::CreateSignal(name);
}

void CopyFunctionComponent::mouseDown(const juce::MouseEvent& e)
{
    // isEnabled() is false too when a parent is disabled.
    if (!isEnabled())
        return;
    juce::Component::SafePointer<CopyFunctionComponent> self(this);
    Button::mouseDown(e);
    // self is tested first: if the base handler led to this object's deletion, GetToggleState
    // would read freed memory.
    if (self == nullptr || !GetToggleState() || !e.mods.isRightButtonDown())
        return;
    const std::array<std::int32_t, 3> targets = Targets(mIndex);
    juce::PopupMenu menu;
    for (std::size_t k = 0; k < targets.size(); ++k)
        menu.addItem(static_cast<int>(k) + 1, "Copy to Function " + juce::String(targets[k]));
    menu.setLookAndFeel(&getLookAndFeel());
    int chosen = 0;
    if (Runner()) {
        chosen = Runner()(menu, *this);
    } else {
#if JUCE_MODAL_LOOPS_PERMITTED
        chosen = menu.showAt(this);
#endif
    }
    // The editor may have closed while the menu ran its own loop.
    if (self == nullptr || chosen < 1 || chosen > static_cast<int>(targets.size()))
        return;
    Emit(targets[static_cast<std::size_t>(chosen - 1)]);
}

void CopyFunctionComponent::Emit(std::int32_t target)
{
    if (mCopyTo != nullptr)
        (*mCopyTo)(target);
    if (target >= 1 && target <= static_cast<std::int32_t>(mCopyToN.size()))
        if (const auto& signal = mCopyToN[static_cast<std::size_t>(target - 1)]; signal != nullptr)
            (*signal)();
}

} // namespace Kestova::Zeph
