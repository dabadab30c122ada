#pragma once

// A list that repeats a template widget: one direct child of its GUI XML element is the template,
// kept hidden, and the list holds any number of clones of it, stacked vertically or flowed in a
// grid. Clones are made at load time ("initial-nb-elem") and through the slots "Resize",
// "EmplaceBack" and "DeleteBack"; clone k and every widget inside it are named with the prefix k
// ("row" gives "0row", "1row" ...). For each clone the list connects the signals to the slots
// its "signals" child declares, both ends looked up inside that clone. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

struct DynaListAttributes
{
    enum Display : std::int32_t
    {
        kVertical = 0,
        kGrid = 1,
    };
    struct Connection
    {
        std::string mSource, mSignal, mDestination, mSlot;
    };
    Display mDisplay = kVertical;
    std::int32_t mPadding = 0;
    std::string mTemplateName;
    std::uint64_t mInitialCount = 0;
    std::vector<Connection> mCloneConnections;
};

class DynaList : public DeclarativeUI::SmartComponent,
                 public DeclarativeUI::ISmartComponentListener,
                 public DynaListAttributes
{
public:
    // {component name, attribute name, value} applied to a new clone.
    struct Value
    {
        std::string mComponent, mAttribute, mValue;
    };

    DynaList(const std::string& name, DynaListAttributes attributes);
    ~DynaList() override;

    // "dynalist".
    static std::unique_ptr<DynaList> Create(XmlNode* node, const std::string& name,
                                            DeclarativeUI::BuilderContext& context);
    static DynaListAttributes GetDynaListAttribute(XmlNode* node, DeclarativeUI::BuilderContext& context);

    void Resize(std::uint64_t count, const std::vector<Value>& values);
    void AppendItem(const std::vector<Value>& values);
    void DeleteBack();
    void Restack(std::size_t start);

    void UpdateAfterChildrenLoading() override;
    void UpdateLayout() override;
    bool CreateSlot(const std::string& name) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentResized(DeclarativeUI::SmartComponent* component) override;
    bool onSmartComponentVisibilityChange(DeclarativeUI::SmartComponent*, bool) override { return true; }

    std::size_t GetItemCount() const { return mItems.size(); }
    DeclarativeUI::SmartComponent* GetItem(std::size_t index) const;
    DeclarativeUI::SmartComponent* GetTemplate() const { return mTemplate; }

protected:
    // A deriving list may clone further widget types here; null: a plain smart component.
    virtual std::unique_ptr<DeclarativeUI::SmartComponent> CreateCustomClone(DeclarativeUI::SmartComponent& source,
                                                                            const std::string& name);

private:
    std::unique_ptr<DeclarativeUI::SmartComponent> CloneComponent(DeclarativeUI::SmartComponent& source,
                                                                  const std::string& prefix);
    DeclarativeUI::SmartComponent* FindInClone(DeclarativeUI::SmartComponent& clone, const std::string& name);
    void RemoveLastItem();

    bool mRestacking = false;
    std::vector<DeclarativeUI::SmartComponent*> mItems;
    DeclarativeUI::SmartComponent* mTemplate = nullptr;
};

} // namespace Kestova::JuceKestovaLib
