#include "jucekestovalib/src/dialogs/AboutPanel.h"

#include "ZephVersion.h"

#include <utility>

namespace Kestova::JuceKestovaLib {

using DeclarativeUI::SmartComponent;

AboutPanel::AboutPanel(const std::string& name) : KTopLevelComponent(name, kStyle) {}

AboutPanel::~AboutPanel()
{
    if (mContent != nullptr)
        mContent->RemoveListener(this);
    if (mScrollableContent != nullptr)
        mScrollableContent->RemoveListener(this);
}

void AboutPanel::UpdateAfterChildrenLoading()
{
    KTopLevelComponent::UpdateAfterChildrenLoading();
    const std::string name = getName().toStdString();
    const std::pair<const char*, const char*> labels[] = {
        {"_Version", ZEPH_PRODUCT_VERSION_TEXT}, {"_Name", "Zeph V"}, {"_BuildArch", "64"}, {"_BuildTime", "_DEVBUILD"}};
    for (const auto& [suffix, text] : labels) {
        SmartComponent* label = GetChild(name + suffix, true);
        if (label != nullptr && label->GetText().empty())
            label->SetText(text);
    }
    mContent = GetChild("AboutPanel_Content", false);
    mScrollableContent = GetChild("AboutPanel_ScrollableContent", true);
    if (mContent != nullptr)
        mContent->AddListener(this);
    if (mScrollableContent != nullptr)
        mScrollableContent->AddListener(this);
}

void AboutPanel::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    if (component != nullptr && (component == mContent || component == mScrollableContent)) {
        Hide({});
        return;
    }
    // The covering panel beside it.
    KTopLevelComponent::onSmartComponentClicked(component, event);
}

void AboutPanel::onSmartComponentDeleted(SmartComponent* component)
{
    if (component == mContent)
        mContent = nullptr;
    if (component == mScrollableContent)
        mScrollableContent = nullptr;
}

} // namespace Kestova::JuceKestovaLib
