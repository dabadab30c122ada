#pragma once

// The root component of the editor ("JUCED_VIEW_COMP"): the controller keeps it (with the tree
// built into it) while the host closes and reopens its window; each host view shows it while it
// lives. Its size is the editor's natural size: when the tree inside changes it, the host view
// asks the host to resize its window.
//
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Kestova::WrapperLib {

class JucedBaseView;

class JucedViewComp : public juce::Component
{
public:
    static constexpr const char* kComponentName = "JUCED_VIEW_COMP";

    JucedViewComp();
    ~JucedViewComp() override;
    JucedViewComp(const JucedViewComp&) = delete;
    JucedViewComp& operator=(const JucedViewComp&) = delete;

    // Places the root in a host view or takes it out (null).
    void SetBaseView(JucedBaseView* view);
    JucedBaseView* GetBaseView() const { return mBaseView; }

    // The built tree: the root's only child, at (0, 0); the root takes its size and follows it.
    void SetContent(std::unique_ptr<juce::Component> content);
    juce::Component* GetContent() const { return mContent.get(); }

    // Tells the host view that the editor's size changed; answers the host view's new height
    // (0 outside a host view).
    int ResizeParentView();

    void paint(juce::Graphics& g) override;
    void resized() override;
    void childBoundsChanged(juce::Component* child) override;

private:
    JucedBaseView* mBaseView = nullptr;
    std::unique_ptr<juce::Component> mContent;
    bool mFollowingContent = false;
};

} // namespace Kestova::WrapperLib
