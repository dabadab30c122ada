#include "wrapperlib/src/GUI/JucedViewComp.h"

#include "wrapperlib/src/GUI/JucedBaseView.h"

namespace Kestova::WrapperLib {

JucedViewComp::JucedViewComp() : ViewComp(kComponentName)
{
    RegisterSignal<void(const std::string&)>("CurrentGuiVariation", &mGuiVariation);
    RegisterSignal<void()>("CurrentGuiBuildInvalid", &mGuiBuildInvalid);
    RegisterSignal<void(int)>("CurrentSlotEdited", &mSlotEdited);
    RegisterSignal<void()>("GuiLoaded", &mGuiLoaded);
    RegisterSignal<void(int)>("SetAudioSettingsEnabled", &mAudioSettingsEnabled);
    RegisterSignal<void()>("KeyPressedEchap", &mKeyPressedEchap);
    RegisterSlot<void()>("OpenAudioSettings", [this] {
        if (mOpenAudioSettings)
            mOpenAudioSettings();
    });
}

void JucedViewComp::SetGuiVariation(const std::string& name)
{
    mGuiVariation(name.empty() ? std::string() : "bitmap/bmp/100%/instrument_splash/" + name + ".jpg");
}

JucedViewComp::~JucedViewComp()
{
    // The context goes before the tree it draws.
    DetachOpenGL();
    mContent.reset();
}

void JucedViewComp::SetHostView(JucedBaseView* view)
{
    mHostView = view;
}

bool JucedViewComp::NeedsOpenGLRendering() const
{
    const auto* smart = dynamic_cast<const JuceKestovaLib::DeclarativeUI::SmartComponent*>(mContent.get());
    return smart != nullptr && smart->isVisible() && smart->NeedsOpenGLRendering();
}

void JucedViewComp::UpdateBaseViewBounds()
{
    ResizeParentView();
}

void JucedViewComp::SetContent(std::unique_ptr<juce::Component> content)
{
    if (mContent != nullptr)
        removeChildComponent(mContent.get());
    mContent = std::move(content);
    if (mContent == nullptr)
        return;
    addAndMakeVisible(*mContent);
    mContent->setTopLeftPosition(0, 0);
    childBoundsChanged(mContent.get());
}

int JucedViewComp::ResizeParentView()
{
    if (mHostView == nullptr)
        return 0;
    return mHostView->ResizeToContent(false);
}

void JucedViewComp::paint(juce::Graphics& g)
{
    // Seen only without a built tree (the tree covers the whole root).
    g.fillAll(juce::Colour(0xFF15181Cu));
}

void JucedViewComp::childBoundsChanged(juce::Component* child)
{
    if (child != mContent.get() || mContent == nullptr || mFollowingContent)
        return;
    const juce::ScopedValueSetter<bool> following(mFollowingContent, true);
    setSize(mContent->getWidth(), mContent->getHeight());
}

} // namespace Kestova::WrapperLib
