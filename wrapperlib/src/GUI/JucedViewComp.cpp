#include "wrapperlib/src/GUI/JucedViewComp.h"

#include "wrapperlib/src/GUI/JucedBaseView.h"

namespace Kestova::WrapperLib {

JucedViewComp::JucedViewComp() : juce::Component(kComponentName)
{
    setOpaque(true);
}

JucedViewComp::~JucedViewComp()
{
    mContent.reset();
}

void JucedViewComp::SetBaseView(JucedBaseView* view)
{
    mBaseView = view;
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
    if (mBaseView == nullptr)
        return 0;
    return mBaseView->ResizeToContent(false);
}

void JucedViewComp::paint(juce::Graphics& g)
{
    // Seen only without a built tree (the tree covers the whole root).
    g.fillAll(juce::Colour(0xFF15181Cu));
}

void JucedViewComp::resized()
{
    ResizeParentView();
}

void JucedViewComp::childBoundsChanged(juce::Component* child)
{
    if (child != mContent.get() || mContent == nullptr || mFollowingContent)
        return;
    const juce::ScopedValueSetter<bool> following(mFollowingContent, true);
    setSize(mContent->getWidth(), mContent->getHeight());
}

} // namespace Kestova::WrapperLib
