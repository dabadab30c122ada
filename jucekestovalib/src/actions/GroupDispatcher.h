#pragma once

// Sorts a set of nodes into up to four numbered groups by clicks: each node is a stepped
// parameter whose item index is its group (0 none, 1 to 4) and the components that show it. In
// edit mode a click puts the node into the current group, or takes it out when it is there
// already; the node's components show their group by the colour of their border (ungrouped:
// dashed). Signals report every node's group and whether each group is empty. GUI XML element
// "group_dispatcher". Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"
#include "jucekestovalib/src/actions/ActionSupport.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib::Actions {

class GroupDispatcher : public DeclarativeUI::ISmartComponentListener,
                        public ActionBinding,
                        public DeclarativeUI::Signals,
                        public DeclarativeUI::Slots
{
public:
    static constexpr std::int32_t kGroups = 4;
    // Border colours of groups 0 to 4 (opaque).
    static constexpr std::array<std::uint32_t, 5> kGroupColours = {0xFF5E5E62u, 0xFF28C897u, 0xFFEC9CF9u, 0xFF46C6F5u,
                                                                   0xFFFF9187u};

    struct Node
    {
        std::uint32_t mParamId = 0;
        std::vector<DeclarativeUI::SmartComponent*> mComponents;
    };

    GroupDispatcher(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                    std::vector<Node> nodes);
    ~GroupDispatcher() override;

    static std::unique_ptr<GroupDispatcher> Create(XmlNode* node, const std::string& name, BuilderContext& context);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    void RefreshEmptyness();
    void RefreshAppearance();
    void SetCurrentGroup(std::int32_t group);
    void SetEditMode(std::int32_t v);
    void ClearGroup(std::int32_t group);
    void RefreshGroup(std::int32_t index);

    std::int32_t GetCurrentGroup() const { return mCurrentGroup; }

private:
    // The node's group, or -1 for an item index outside 0 to 4 (such a value has no group).
    std::int32_t GroupOf(std::size_t node) const;
    void Paint(std::size_t node, std::int32_t group);

    std::vector<Node> mNodes;
    std::array<std::int32_t, 5> mCounts{};
    std::int32_t mCurrentGroup = 0;
    bool mEditMode = false;
    float mGroupedDash = -1.0f;
    float mUngroupedDash = 2.0f;
    DeclarativeUI::Signal<void(int, int)> mGroupChanged;
    DeclarativeUI::Signal<void(int)> mSelectGroup;
    DeclarativeUI::Signal<void(int)> mGroupIsNonEmpty;
    DeclarativeUI::Signal<void(int)> mGroupIsEmpty;
};

} // namespace Kestova::JuceKestovaLib::Actions
