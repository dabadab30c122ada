// The value lists for image paths, images above texts, banks and types with their subtypes.

#include "jucekestovalib/src/PresetBrowserViews/SmartFilledVariants.h"

#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"
#include "jucekestovalib/src/PresetBrowserViews/EditableButton.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowser.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

SmartFilledBank::MenuRunner& BankMenuRunner()
{
    static SmartFilledBank::MenuRunner runner;
    return runner;
}

// The delete and export marks of the bank menu, drawn in the menu's text colour.
std::unique_ptr<juce::Drawable> MenuMark(const juce::String& glyph)
{
    auto text = std::make_unique<juce::DrawableText>();
    text->setText(glyph);
    text->setColour(juce::Colour(0xFFB9C2CCu));
    text->setJustification(juce::Justification::centred);
    text->setFontHeight(14.0f);
    text->setBoundingBox(juce::Parallelogram<float>(juce::Rectangle<float>(0.0f, 0.0f, 16.0f, 16.0f)));
    return text;
}

} // namespace

// ---- Image paths -----------------------------------------------------------------------------------------

std::unique_ptr<SmartComponent> SmartFilledIcon::Create(XmlNode* element, const std::string& name,
                                                        BuilderContext& context)
{
    return std::make_unique<SmartFilledIcon>(name, GetSmartFilledComponentAttribute(element, context));
}

void SmartFilledIcon::DecorateItem(EditableButton& item, const std::string& value, bool, bool)
{
    if (std::filesystem::path(item.GetImageFileName("bg-image")).filename().string() ==
        std::filesystem::path(value).filename().string())
        return;
    std::error_code error;
    if (!value.empty() && std::filesystem::exists(value, error))
        item.AddImage("bg-image", value, false);
    else
        item.RemoveImage("bg-image");
}

// ---- An image above each text ----------------------------------------------------------------------------

SmartFilledWithImageAttributes SmartFilledWithImage::GetSmartFilledWithImageAttribute(XmlNode* node,
                                                                                       BuilderContext& context)
{
    SmartFilledWithImageAttributes a;
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", node, nullptr), context.mStyles, context.mStringConstants);
    const auto integer = [&](const char* name, std::int32_t& target) {
        if (const XmlAttribute* at = FindAttribute(name, node, style))
            target = static_cast<std::int32_t>(
                ArithmeticExpression::evaluate(std::string(at->value(), at->value_size()), context.mConstants));
    };
    integer("image-horizontal-padding", a.mHorizontalPadding);
    integer("image-top-padding", a.mTopPadding);
    integer("image-corner", a.mCorner);
    return a;
}

std::unique_ptr<SmartComponent> SmartFilledWithImage::Create(XmlNode* element, const std::string& name,
                                                             BuilderContext& context)
{
    const SmartFilledComponentAttributes list = GetSmartFilledComponentAttribute(element, context);
    return std::make_unique<SmartFilledWithImage>(name, list, GetSmartFilledWithImageAttribute(element, context));
}

SmartFilledWithImage::SmartFilledWithImage(const std::string& name, const SmartFilledComponentAttributes& attributes,
                                           const SmartFilledWithImageAttributes& imageAttributes)
    : SmartFilledComponent(name, attributes), mImage(imageAttributes)
{
}

std::string SmartFilledWithImage::ImageChildName(const std::string& value) const
{
    return getName().toStdString() + " image " + value;
}

std::string SmartFilledWithImage::GetImageOf(const std::string& value)
{
    return GetItemImage(value, false);
}

juce::Rectangle<int> SmartFilledWithImage::ImageBounds(const EditableButton& item)
{
    const double s = GetScale();
    const int side = static_cast<int>(item.getWidth() - 2.0 * mImage.mHorizontalPadding * s);
    // The image lies inside the item: its place in the item's own coordinates.
    return {static_cast<int>(mImage.mHorizontalPadding * s), static_cast<int>(mImage.mTopPadding * s),
            std::max(side, 0), std::max(side, 0)};
}

void SmartFilledWithImage::LayoutItem(std::size_t index)
{
    if (index >= mItems.size())
        return;
    EditableButton& item = *mItems[index];
    if (SmartComponent* image = item.GetChild(ImageChildName(item.GetText()), false))
        image->setBounds(ImageBounds(item));
}

void SmartFilledWithImage::DecorateItem(EditableButton& item, const std::string& value, bool, bool available)
{
    const std::string wanted = ImageChildName(value);
    // Children of another value (the item shows a new one) go.
    std::vector<SmartComponent*> stale;
    for (const ChildEntry& entry : item.GetChildEntries())
        if (entry.mName.rfind(getName().toStdString() + " image ", 0) == 0 && entry.mName != wanted)
            stale.push_back(entry.mChild.get());
    for (SmartComponent* child : stale) {
        child->RemoveListener(this);
        item.RemoveSmartChild(child);
    }
    const std::string path = GetController() != nullptr ? GetImageOf(value) : std::string();
    if (path.empty())
        return;
    // A value with an image shows its text under it.
    item.SetTextY(static_cast<int>(item.getHeight() * 0.75 * GetScale()));
    SmartComponent* image = item.GetChild(wanted, false);
    if (image == nullptr) {
        auto child = std::make_unique<SmartComponent>(wanted);
        child->setInterceptsMouseClicks(false, false);
        child->SetDisableColour(item.GetDisableColour());
        child->setEnabled(item.isEnabled());
        child->setBounds(ImageBounds(item));
        if (mImage.mCorner > 0) {
            // The image is cut to the child's shape, rounded along its top only.
            child->SetCornerSize(static_cast<float>(mImage.mCorner * GetScale()));
            child->SetCornerFlags(KDrawable::kCornerTop);
            child->SetImageCorners(true);
        }
        image = child.get();
        item.AddSmartChild(std::move(child));
        item.addChildComponent(image);
        image->setVisible(true);
    }
    image->SetImageName("bg-image", path);
    image->setVisible(available);
}

// ---- Banks -----------------------------------------------------------------------------------------------

void SmartFilledBank::SetMenuRunner(MenuRunner runner)
{
    BankMenuRunner() = std::move(runner);
}

std::unique_ptr<SmartComponent> SmartFilledBank::Create(XmlNode* element, const std::string& name,
                                                        BuilderContext& context)
{
    const SmartFilledComponentAttributes list = GetSmartFilledComponentAttribute(element, context);
    return std::make_unique<SmartFilledBank>(name, list, GetSmartFilledWithImageAttribute(element, context));
}

SmartFilledBank::SmartFilledBank(const std::string& name, const SmartFilledComponentAttributes& attributes,
                                 const SmartFilledWithImageAttributes& imageAttributes)
    : SmartFilledWithImage(name, attributes, imageAttributes)
{
    RegisterSignal("ExportPack", &mExportPack);
}

SmartFilledBank::~SmartFilledBank()
{
    ExpireSlotConnections();
}

std::string SmartFilledBank::GetImageOf(const std::string& value)
{
    const auto* banks = dynamic_cast<const PacksController*>(GetController());
    const std::string own = banks != nullptr ? banks->GetValueImage(value) : std::string();
    return own.empty() ? SmartFilledWithImage::GetImageOf(value) : own;
}

void SmartFilledBank::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    if (!e.mods.isRightButtonDown()) {
        SmartFilledComponent::onSmartComponentClicked(component, e);
        return;
    }
    auto* item = dynamic_cast<EditableButton*>(component);
    if (item == nullptr)
        return;
    // The right button toggled the item's face: the selection stays the controller's.
    for (std::size_t i = 0; i < mActiveCount; ++i)
        if (mItems[i] == item)
            UpdateItem(i);
    if (item->GetText() == "Factory")
        return;
    OpenBankMenu(*item);
}

void SmartFilledBank::OpenBankMenu(EditableButton& item)
{
    const std::string bank = item.GetText();
    juce::PopupMenu menu;
    menu.addItem(juce::PopupMenu::Item("Delete bank " + juce::String::fromUTF8(bank.c_str()))
                     .setID(1)
                     .setImage(MenuMark(juce::String::charToString(static_cast<juce::juce_wchar>(0xEA0A)))));
    bool userBank = false;
    if (auto* banks = dynamic_cast<PacksController*>(GetController()); banks != nullptr && banks->GetOwner() != nullptr) {
        const TextList users = banks->GetOwner()->GetPackNames(1);
        userBank = std::find(users.begin(), users.end(), bank) != users.end();
    }
    if (userBank)
        menu.addItem(juce::PopupMenu::Item("Export bank " + juce::String::fromUTF8(bank.c_str()))
                         .setID(2)
                         .setImage(MenuMark(juce::String::charToString(static_cast<juce::juce_wchar>(0xEA1A)))));
    juce::Component::SafePointer<SmartFilledBank> self(this);
    int chosen = 0;
    if (BankMenuRunner()) {
        chosen = BankMenuRunner()(menu, item);
    } else {
#if JUCE_MODAL_LOOPS_PERMITTED
        chosen = menu.showMenu(juce::PopupMenu::Options().withTargetComponent(&item).withMinimumWidth(item.getWidth()));
#endif
    }
    if (self == nullptr)
        return;
    if (chosen == 1) {
        CLog::LogMessage("gui", LOG_INFO, "Right-Click - Delete " + item.getName().toStdString());
        mPendingBank = bank;
        if (mMessagePopup == nullptr)
            return;
        mMessagePopup->Reset();
        mMessagePopup->SetTitle("Delete");
        mMessagePopup->SetMessage("Are you sure you want to delete bank " + bank +
                                  " ? This will delete any presets it contains. This process cannot be undone.");
        mMessagePopup->SetButton(0, "Ok", [this] { return DeletePendingBank(); }, true);
        mMessagePopup->SetButton(1, "Cancel", [] { return true; }, true);
        mMessagePopup->Show({});
        mMessagePopup->toFront(false);
    } else if (chosen == 2) {
        CLog::LogMessage("gui", LOG_INFO, "Right-Click - Export " + item.getName().toStdString());
        mExportPack(bank);
    }
}

bool SmartFilledBank::DeletePendingBank()
{
    auto* banks = dynamic_cast<PacksController*>(GetController());
    if (banks == nullptr)
        return false;
    const std::string bank = mPendingBank;
    banks->DeleteBank(bank);
    // The rows the browser shows lose the bank's presets.
    if (auto* browser = findParentComponentOfClass<PresetBrowser>())
        browser->RefreshResults();
    return true;
}

// ---- Types and their subtypes ----------------------------------------------------------------------------

std::unique_ptr<SmartComponent> SmartFilledTypes::Create(XmlNode* element, const std::string& name,
                                                         BuilderContext& context)
{
    return std::make_unique<SmartFilledTypes>(name, GetSmartFilledComponentAttribute(element, context));
}

SmartFilledTypes::SmartFilledTypes(const std::string& name, const SmartFilledComponentAttributes& attributes)
    : SmartFilledComponent(name, attributes), mSubtypeAttributes(attributes)
{
    mSubtypeAttributes.mElementsPerRow = 0;
    mSubtypeAttributes.mPadding = 1;
    mSubtypeAttributes.mItemHeight = 30;
    mSubtypeAttributes.mElementResize = false;
    mSubtypeAttributes.mTitleOutOfElement = false;
}

SmartFilledComponent* SmartFilledTypes::FindSubtypes(EditableButton& item, const std::string& type)
{
    return dynamic_cast<SmartFilledComponent*>(item.GetChild(getName().toStdString() + " subtypes filter " + type, true));
}

void SmartFilledTypes::DecorateItem(EditableButton& item, const std::string& type, bool, bool available)
{
    SmartFilledComponent* subtypes = FindSubtypes(item, type);
    if (subtypes == nullptr) {
        // Subtype lists live under the types' titles; a type shown without one has none.
        SmartComponent* title = item.GetChild(TitleName(type), false);
        if (title == nullptr)
            return;
        subtypes = AddSubtypesList(item, *title, type);
    }
    subtypes->setVisible(available);
}

SmartFilledComponent* SmartFilledTypes::AddSubtypesList(EditableButton& item, SmartComponent& title,
                                                        const std::string& type)
{
    auto made = std::make_unique<SmartFilledComponent>(SubtypesName(type), mSubtypeAttributes);
    SmartFilledComponent& list = *made;
    list.SetTextColour(GetTextColour());
    // The items keep the kept attributes' height (30) and the list's font: items of
    // trunc(30 x scale / 6) pixels in a font of 0.23 of the type's size could not be read.
    list.SetCorners(KDrawable::kCornerAll);
    list.SetJustification(juce::Justification::centred);
    list.setBounds(title.getX(), item.getY() + item.getHeight() / 2 + 10, item.getWidth() - 65, item.getHeight() / 2);
    list.SetBorderShown(true);
    list.SetBorderThickness(HasBorder() ? BorderThicknessPixels() : 0.0f);
    item.AddSmartChild(std::move(made));

    // Bound to the browser's subtypes list as the view of this type; the type's earlier view
    // (another item that showed the type) leaves the screen.
    SmartFilledController* types = GetController();
    if (types != nullptr && types->GetOwner() != nullptr) {
        FilterSubtypesController& all = types->GetOwner()->GetSubtypes();
        if (auto* old = dynamic_cast<SmartFilledComponent*>(all.GetTypeView(type)); old != nullptr && old != &list)
            if (juce::Component* parent = old->getParentComponent())
                parent->removeChildComponent(old);
        list.SetSubtypesOfType(type);
        list.SetAfterToggle(GetAfterToggle());
        list.SetController(&all); // fills it with the type's subtypes
    }
    // Under the type's title, in the types list: outside the type's element.
    addAndMakeVisible(list);
    return &list;
}

void SmartFilledTypes::LayoutItem(std::size_t index)
{
    if (index >= mItems.size())
        return;
    EditableButton& item = *mItems[index];
    const int width = item.getWidth();
    SmartFilledComponent::LayoutItem(index); // the title's place
    const std::string type = item.GetText();
    SmartFilledComponent* subtypes = FindSubtypes(item, type);
    SmartComponent* title = item.GetChild(TitleName(type), false);
    if (subtypes == nullptr || title == nullptr)
        return;
    subtypes->setBounds(title->getX(), item.getY() + item.getHeight() / 2 + 10, width - 65, item.getHeight() / 2);
    subtypes->SetBorderThickness(2.0f);
    subtypes->SetCornerSize(static_cast<float>(10.0 * mScale));
    // Made before the first layout gave the type its width: its values flow again in the new one.
    subtypes->Reorganize();
}

} // namespace Kestova::JuceKestovaLib
