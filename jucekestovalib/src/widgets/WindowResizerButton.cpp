// Editor-resizing buttons.

#include "jucekestovalib/src/widgets/WindowResizerButton.h"

#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/RootView.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

ResizerAttributes GetResizerAttributes(const XmlNode* element, BuilderContext& context)
{
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    ResizerAttributes record;
    record.mWidthDelta = GetIntAttribute("width-resize", element, style, 0, context.mConstants, 2147483647);
    record.mHeightDelta = GetIntAttribute("height-resize", element, style, 0, context.mConstants, 2147483647);
    return record;
}

void IWindowResizer::Resize(bool on)
{
    // Not in a tree yet: nothing to size until it is.
    if (dynamic_cast<SmartComponent*>(mButton.getParentComponent()) == nullptr) {
        mRetryPending = true;
        startTimer(50);
        return;
    }
    mRetryPending = false;
    // The built tree's top is sized: a root view that lists the tree as its children is that top;
    // one that holds a built tree without listing it follows the tree's size. Either way the root
    // view sizes its base view and tells the host; the base view is never sized from here.
    SmartComponent* root = &mButton;
    for (juce::Component* up = mButton.getParentComponent(); up != nullptr; up = up->getParentComponent()) {
        if (dynamic_cast<BaseView*>(up) != nullptr)
            break;
        auto* smart = dynamic_cast<SmartComponent*>(up);
        if (smart == nullptr)
            continue;
        if (dynamic_cast<ViewComp*>(up) != nullptr) {
            const auto& entries = smart->GetChildEntries();
            const bool listed = std::any_of(entries.begin(), entries.end(),
                                            [&](const auto& entry) { return entry.mChild.get() == root; });
            if (listed)
                root = smart;
            break;
        }
        root = smart;
    }
    const float sign = on ? 1.0f : -1.0f;
    const float scale = root->GetScale();
    // An editor view shows at most the display's height: the height asked of it is the one to
    // change, or each on/off cycle on a short display would shrink the editor.
    int fromHeight = root->getHeight();
    if (auto* view = dynamic_cast<ViewComp*>(root); view != nullptr && view->GetRequestedHeight() > 0)
        fromHeight = view->GetRequestedHeight();
    const auto width = static_cast<int>(static_cast<float>(root->getWidth()) + static_cast<float>(mResize.mWidthDelta) * scale * sign);
    const auto height = static_cast<int>(static_cast<float>(fromHeight) + static_cast<float>(mResize.mHeightDelta) * scale * sign);
    // What the editor shows stays where it is, at its size: only the room at the right and the
    // bottom changes (the root's layout would otherwise stretch every child with it).
    std::vector<std::pair<SmartComponent*, juce::Rectangle<int>>> kept;
    for (const auto& entry : root->GetChildEntries())
        kept.emplace_back(entry.mChild.get(), entry.mChild->getBounds());
    root->SetSize(std::max(0, width), std::max(0, height));
    for (const auto& [child, bounds] : kept)
        child->setBounds(bounds);
}

void IWindowResizer::timerCallback()
{
    if (mRetryPending)
        Resize(IsOn());
    if (!mRetryPending)
        stopTimer();
}

// ---- WindowResizerButton ----------------------------------------------------------------------

WindowResizerButton::WindowResizerButton(const std::string& name, bool latching, ResizerAttributes resize)
    : Button(name, latching), ISmartComponentListener(name), IWindowResizer(static_cast<SmartComponent&>(*this))
{
    mResize = resize;
}

WindowResizerButton::~WindowResizerButton()
{
    RemoveListener(this);
}

std::unique_ptr<WindowResizerButton> WindowResizerButton::Create(XmlNode* element, const std::string& name,
                                                                 BuilderContext& context)
{
    const ToggleAttributes record = GetToggleAttribute(element, context);
    auto button = std::make_unique<WindowResizerButton>(name, record.mLatching, GetResizerAttributes(element, context));
    SetToggleAttributes(*button, record);
    if (WantsIcon(element, context))
        SetTextAttributes(*button, GetIconAttribute(element, context));
    return button;
}

void WindowResizerButton::InitAfterAllGUILoaded()
{
    Button::InitAfterAllGUILoaded();
    AddListener(this);
    mLoaded = true;
    ApplyInitialState();
}

void WindowResizerButton::ApplyInitialState()
{
    if (mLoaded && GetToggleState())
        Resize(true);
}

void WindowResizerButton::onSmartComponentToggled(SmartComponent* component)
{
    if (component == this)
        Resize(GetToggleState());
}

// ---- WindowResizerButtonControlled ------------------------------------------------------------

WindowResizerButtonControlled::WindowResizerButtonControlled(const std::string& name, bool latching,
                                                             IParameterControllerGenerator* generator,
                                                             std::uint32_t paramId, ResizerAttributes resize)
    : ButtonControlled(name, latching, generator, paramId), ISmartComponentListener(name),
      IWindowResizer(static_cast<SmartComponent&>(*this))
{
    mResize = resize;
}

WindowResizerButtonControlled::~WindowResizerButtonControlled()
{
    RemoveListener(this);
}

std::unique_ptr<WindowResizerButtonControlled> WindowResizerButtonControlled::Create(XmlNode* element,
                                                                                     const std::string& name,
                                                                                     BuilderContext& context)
{
    const ResizerAttributes resize = GetResizerAttributes(element, context);
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    const ToggleAttributes record = GetToggleAttribute(element, context);
    auto button = std::make_unique<WindowResizerButtonControlled>(name, record.mLatching, context.mGenerator,
                                                                  parameters.mId, resize);
    SetToggleAttributes(*button, record);
    if (WantsIcon(element, context))
        SetTextAttributes(*button, GetIconAttribute(element, context));
    button->SetButtonControlledAttributes(element, name, context);
    ApplyParametersAttributes(element, name, context, parameters, *button, true);
    RegisterParamComponent(*button, *button, nullptr, parameters);
    return button;
}

void WindowResizerButtonControlled::InitAfterAllGUILoaded()
{
    ButtonControlled::InitAfterAllGUILoaded();
    AddListener(this);
    mLoaded = true;
    ApplyInitialState();
}

void WindowResizerButtonControlled::ApplyInitialState()
{
    if (mLoaded && GetToggleState())
        Resize(true);
}

void WindowResizerButtonControlled::onSmartComponentToggled(SmartComponent* component)
{
    if (component == this)
        Resize(GetToggleState());
}

} // namespace Kestova::JuceKestovaLib
