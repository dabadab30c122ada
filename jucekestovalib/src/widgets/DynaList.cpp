// The dynamic list: reading its element, cloning its template, wiring each clone and stacking.

#include "jucekestovalib/src/widgets/DynaList.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/SmallComponents.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/DeclarativeUI/XmlTemplating.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/Decorators.h"
#include "jucekestovalib/src/widgets/ParamLabel.h"
#include "jucekestovalib/src/widgets/StatusBar.h"

#include <algorithm>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {
constexpr const char* kDynaListSource = "jucekestovalib/src/widgets/DynaList";
}

DynaList::DynaList(const std::string& name, DynaListAttributes attributes)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), DynaListAttributes(std::move(attributes))
{
}

DynaList::~DynaList()
{
    ExpireSlotConnections();
    for (SmartComponent* item : mItems)
        item->RemoveListener(this);
}

DynaListAttributes DynaList::GetDynaListAttribute(XmlNode* node, BuilderContext& context)
{
    DynaListAttributes attributes;
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", node, nullptr), context.mStyles, context.mStringConstants);
    if (const XmlAttribute* display = FindAttribute("display", node, style))
        attributes.mDisplay =
            ReplaceAliases(std::string(display->value(), display->value_size()), context.mStringConstants) == "grid"
                ? kGrid
                : kVertical;
    attributes.mPadding = GetIntAttribute("padding", node, style, 0, context.mConstants);
    attributes.mTemplateName =
        GetRequiredStringAttribute("template-comp", node, style, context.mStringConstants, xml_tools::NodeName(node));
    attributes.mInitialCount = GetSizeAttribute("initial-nb-elem", node, style, 0, context.mConstants);
    if (XmlNode* signals = node->first_node("signals")) {
        ForEachChildNode(
            signals, context, "connect",
            [&](XmlNode* connect) {
                const auto text = [&](const char* name) {
                    return GetRequiredStringAttribute(name, connect, nullptr, context.mStringConstants, "connect");
                };
                attributes.mCloneConnections.push_back({text("src"), text("signal"), text("dest"), text("slot")});
            },
            0);
    }
    return attributes;
}

std::unique_ptr<DynaList> DynaList::Create(XmlNode* node, const std::string& name, BuilderContext& context)
{
    return std::make_unique<DynaList>(name, GetDynaListAttribute(node, context));
}

SmartComponent* DynaList::GetItem(std::size_t index) const { return index < mItems.size() ? mItems[index] : nullptr; }

bool DynaList::CreateSlot(const std::string& name)
{
    if (name == "Resize")
        RegisterSlot<void(int)>(name, [this](int count) { Resize(static_cast<std::uint64_t>(std::max(0, count)), {}); });
    else if (name == "EmplaceBack")
        RegisterSlot<void()>(name, [this] { AppendItem({}); });
    else if (name == "DeleteBack")
        RegisterSlot<void()>(name, [this] { DeleteBack(); });
    else
        return SmartComponent::CreateSlot(name);
    return true;
}

void DynaList::UpdateAfterChildrenLoading()
{
    mTemplate = GetChild(mTemplateName, false);
    if (mTemplate == nullptr)
        throw CException(getName().toStdString() + ": can't find template_comp '" + mTemplateName +
                             "'. Must be a direct child of " + getName().toStdString() + ".",
                         kDynaListSource, __LINE__);
    mTemplate->SetLayoutMode(kLayoutRootScale);
    mTemplate->setVisible(false);
    Resize(mInitialCount, {});
}

// ---- Items ---------------------------------------------------------------------------------

void DynaList::Resize(std::uint64_t count, const std::vector<Value>& values)
{
    if (count < mItems.size()) {
        while (mItems.size() > count)
            RemoveLastItem();
        Restack(mItems.size() < 2 ? 0 : mItems.size() - 1);
        return;
    }
    while (mItems.size() < count)
        AppendItem(values);
}

void DynaList::RemoveLastItem()
{
    SmartComponent* last = mItems.back();
    mItems.pop_back();
    last->RemoveListener(this);
    removeChildComponent(last);
    RemoveSmartChild(last);
}

void DynaList::DeleteBack()
{
    if (!mItems.empty())
        RemoveLastItem();
    Restack(mItems.size() < 2 ? 0 : mItems.size() - 1);
}

SmartComponent* DynaList::FindInClone(SmartComponent& clone, const std::string& name)
{
    if (clone.getName().toStdString() == name)
        return &clone;
    return clone.GetChild(name, true);
}

void DynaList::AppendItem(const std::vector<Value>& values)
{
    if (mTemplate == nullptr)
        return;
    const std::size_t k = mItems.size();
    int y = 0;
    if (k > 0)
        y = mItems.back()->getBottom() + static_cast<int>(GetScale() * static_cast<float>(mPadding));
    const std::string prefix = std::to_string(k);
    std::unique_ptr<SmartComponent> clone = CloneComponent(*mTemplate, prefix);
    for (const Value& value : values) {
        SmartComponent* target = value.mComponent.empty() || value.mComponent == clone->getName().toStdString()
                                     ? clone.get()
                                     : clone->GetChild(value.mComponent, true);
        if (target == nullptr)
            continue;
        AttributesHolder::GetAttributeAccessor(target->GetAttributes(), value.mAttribute)
            .setter(*target, AttributeValue(value.mValue));
    }
    SmartComponent* item = clone.get();
    item->setTopLeftPosition(mTemplate->getX(), y);
    item->setVisible(true);
    mItems.push_back(item);
    addAndMakeVisible(item);
    item->AddListener(this);
    setSize(getWidth(), item->getBottom());
    item->SetLayoutMode(kLayoutFixed); // the list places its items itself
    AddSmartChild(std::move(clone));
    item->UpdateAfterChildrenLoading();
    item->SetRootViewState(GetRootViewState());
    for (const Connection& c : mCloneConnections) {
        SmartComponent* source = FindInClone(*item, prefix + c.mSource);
        if (source == nullptr)
            throw CException(getName().toStdString() + ": can't find signal src " + prefix + c.mSource,
                             kDynaListSource, __LINE__);
        SmartComponent* destination = FindInClone(*item, prefix + c.mDestination);
        if (destination == nullptr)
            throw CException(getName().toStdString() + ": can't find signal dest " + prefix + c.mDestination,
                             kDynaListSource, __LINE__);
        SignalConnector(source, destination).Connect(c.mSignal, c.mSlot);
    }
    Restack(k);
}

std::unique_ptr<SmartComponent> DynaList::CreateCustomClone(SmartComponent&, const std::string&) { return nullptr; }

std::unique_ptr<SmartComponent> DynaList::CloneComponent(SmartComponent& source, const std::string& prefix)
{
    const std::string name = prefix + source.getName().toStdString();
    std::unique_ptr<SmartComponent> clone;
    if (auto* button = dynamic_cast<Button*>(&source))
        clone = std::make_unique<Button>(name, button->IsLatching());
    else if (auto* shadower = dynamic_cast<Shadower*>(&source)) {
        // The loaded template keeps its sizes as shares of its height; the clone is given pixels,
        // which its own loading turns into shares again.
        const float h = static_cast<float>(source.getHeight());
        clone = std::make_unique<Shadower>(name, shadower->GetOffsetX() * h, shadower->GetOffsetY() * h,
                                           shadower->GetRadius() * h, shadower->GetAlpha());
    }
    else if (dynamic_cast<ProgressBar*>(&source) != nullptr)
        clone = std::make_unique<ProgressBar>(name);
    else if (auto* spinner = dynamic_cast<Spinner*>(&source))
        clone = std::make_unique<Spinner>(name, spinner->GetPeriod());
    else if (dynamic_cast<SmartComponentMouseGroup*>(&source) != nullptr)
        clone = std::make_unique<SmartComponentMouseGroup>(name);
    else
        clone = CreateCustomClone(source, name);
    if (clone == nullptr)
        clone = std::make_unique<SmartComponent>(name);
    clone->setBounds(source.getBounds());
    clone->CopyAttributesFrom(source);
    for (const auto& drawable : source.GetExtraDrawables())
        clone->AddExtraDrawable(CopyDrawable(drawable.get()));
    for (const ChildEntry& entry : source.GetChildEntries()) {
        std::unique_ptr<SmartComponent> child = CloneComponent(*entry.mChild, prefix);
        SmartComponent* raw = child.get();
        raw->setVisible(entry.mChild->isVisible());
        clone->addChildComponent(raw);
        clone->AddSmartChild(std::move(child));
        raw->UpdateAfterChildrenLoading();
        raw->SetRootViewState(GetRootViewState());
    }
    return clone;
}

// ---- Stacking ------------------------------------------------------------------------------

void DynaList::Restack(std::size_t start)
{
    const float gap = GetScale() * static_cast<float>(mPadding);
    const int g = static_cast<int>(gap);
    if (start == 0 && mItems.empty()) {
        setSize(getWidth(), g);
        return;
    }
    if (mRestacking || start >= mItems.size())
        return;
    mRestacking = true;
    if (mDisplay == kGrid) {
        const int cell = mTemplate != nullptr ? mTemplate->getWidth() : 0;
        int x = g, y = g;
        if (start > 0) {
            x = mItems[start - 1]->getX() + cell + g;
            y = mItems[start - 1]->getY();
        }
        for (std::size_t i = start; i < mItems.size(); ++i) {
            SmartComponent& item = *mItems[i];
            if (i > 0 && x + cell > getWidth()) {
                x = g;
                y = mItems[i - 1]->getBottom() + g;
            }
            if (item.isVisible()) {
                item.setTopLeftPosition(x, y);
                x = item.getX() + cell + g;
            }
        }
        setSize(getWidth(), std::max(1, g + mItems.back()->getBottom()));
    } else {
        int y = start == 0 ? g : mItems[start - 1]->getBottom() + g;
        for (std::size_t i = start; i < mItems.size(); ++i) {
            SmartComponent& item = *mItems[i];
            if (!item.isVisible())
                continue;
            item.setTopLeftPosition(item.getX(), y);
            y = item.getBottom() + g;
        }
        setSize(getWidth(), std::max(1, y));
    }
    mRestacking = false;
}

void DynaList::UpdateLayout()
{
    // Until the template is loaded the list keeps its declared size: its children are still
    // being read and checked against it.
    if (mTemplate == nullptr) {
        SmartComponent::UpdateLayout();
        return;
    }
    if (mDisplay == kVertical)
        for (SmartComponent* item : mItems)
            item->setBounds(item->getX(), item->getY(), getWidth(), item->getHeight());
    Restack(0);
    // The items are placed above; the template and any other child follow their layout modes.
    SmartComponent::UpdateLayout();
}

void DynaList::onSmartComponentResized(SmartComponent* component)
{
    if (mRestacking)
        return;
    const auto found = std::find(mItems.begin(), mItems.end(), component);
    if (found != mItems.end())
        Restack(static_cast<std::size_t>(found - mItems.begin()));
}

} // namespace Kestova::JuceKestovaLib
