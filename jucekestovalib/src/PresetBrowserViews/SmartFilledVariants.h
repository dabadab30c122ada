#pragma once

// Value lists for particular kinds of values: SmartFilledIcon shows values that are image paths
// as the items' images; SmartFilledWithImage shows an image above each value's text;
// SmartFilledBank is such a list of banks whose right-click menu deletes (after a question) or
// exports a bank; SmartFilledTypes shows, under each type that has a title, a small list of its
// subtypes. Message thread only.

#include "jucekestovalib/src/PresetBrowserViews/SmartFilledComponent.h"

#include <functional>
#include <memory>
#include <string>

namespace Kestova::JuceKestovaLib {

class SmartFilledIcon : public SmartFilledComponent
{
public:
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(XmlNode* element, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context);
    using SmartFilledComponent::SmartFilledComponent;

    void DecorateItem(EditableButton& item, const std::string& value, bool selected, bool available) override;
};

// Unscaled; read after the list's own attributes, from the node or its "predefined-style".
struct SmartFilledWithImageAttributes
{
    std::int32_t mHorizontalPadding = 15;
    std::int32_t mTopPadding = 15;
    std::int32_t mCorner = 0; // 0: square corners
};

class SmartFilledWithImage : public SmartFilledComponent
{
public:
    static SmartFilledWithImageAttributes GetSmartFilledWithImageAttribute(XmlNode* node,
                                                                           DeclarativeUI::BuilderContext& context);
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(XmlNode* element, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context);

    SmartFilledWithImage(const std::string& name, const SmartFilledComponentAttributes& attributes,
                         const SmartFilledWithImageAttributes& imageAttributes);

    void LayoutItem(std::size_t index) override;
    void DecorateItem(EditableButton& item, const std::string& value, bool selected, bool available) override;
    // The image shown for a value: the bank's own for a bank list, else the list's per-value image.
    virtual std::string GetImageOf(const std::string& value);

protected:
    std::string ImageChildName(const std::string& value) const;
    juce::Rectangle<int> ImageBounds(const EditableButton& item);

    SmartFilledWithImageAttributes mImage;
};

class SmartFilledBank : public SmartFilledWithImage
{
public:
    // Shows the built menu and answers the chosen id (0 when dismissed); tests set their own.
    using MenuRunner = std::function<int(juce::PopupMenu& menu, EditableButton& item)>;
    static void SetMenuRunner(MenuRunner runner);

    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(XmlNode* element, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context);

    SmartFilledBank(const std::string& name, const SmartFilledComponentAttributes& attributes,
                    const SmartFilledWithImageAttributes& imageAttributes);
    ~SmartFilledBank() override;

    const std::string& GetPendingBank() const { return mPendingBank; }
    // The "Ok" of the delete question: true (the question closes) once a bound bank list asked
    // its controller to delete the bank.
    bool DeletePendingBank();

    std::string GetImageOf(const std::string& value) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

private:
    void OpenBankMenu(EditableButton& item);

    std::string mPendingBank;
    DeclarativeUI::Signal<void(const std::string&)> mExportPack;
};

class SmartFilledTypes : public SmartFilledComponent
{
public:
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(XmlNode* element, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context);
    SmartFilledTypes(const std::string& name, const SmartFilledComponentAttributes& attributes);

    void LayoutItem(std::size_t index) override;
    void DecorateItem(EditableButton& item, const std::string& type, bool selected, bool available) override;
    const SmartFilledComponentAttributes& GetSubtypeAttributes() const { return mSubtypeAttributes; }

private:
    SmartFilledComponent* FindSubtypes(EditableButton& item, const std::string& type);
    SmartFilledComponent* AddSubtypesList(EditableButton& item, DeclarativeUI::SmartComponent& title,
                                          const std::string& type);

    SmartFilledComponentAttributes mSubtypeAttributes;
};

} // namespace Kestova::JuceKestovaLib
