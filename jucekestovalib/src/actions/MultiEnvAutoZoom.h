#pragma once

// Answers, for editors that share one time axis, where the last point over all of them lies
// (the largest zoom extent they report, never below 0), so that a zoom control can fit the
// longest envelope: asked on its slot "LastPtPositionAsked", it answers on "SendLastPtPosition".
// GUI XML element "multienvautozoom" with one "comp" child per editor. Message thread only.

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"

#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {
class DraggablePoint;
namespace DeclarativeUI {
struct BuilderContext;
}
} // namespace Kestova::JuceKestovaLib

namespace Kestova::JuceKestovaLib::Actions {

class MultiEnvAutoZoom : public DeclarativeUI::Signals,
                         public DeclarativeUI::Slots,
                         public DeclarativeUI::ISmartComponentListener
{
public:
    explicit MultiEnvAutoZoom(const std::string& name);

    // Throws CException for a child that is not a "comp" with a "name", a name the build has not
    // made, or a component that has no points.
    static std::unique_ptr<MultiEnvAutoZoom> Create(XmlNode* node, const std::string& name,
                                                    DeclarativeUI::BuilderContext& context);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void OnLastPtPositionAsked();
    std::size_t GetOwnerCount() const { return mOwners.size(); }

private:
    std::vector<DeclarativeUI::SmartComponent*> mOwners; // each also a DraggablePoint::Owner
    DeclarativeUI::Signal<void(double)> mSendLastPtPosition;
};

} // namespace Kestova::JuceKestovaLib::Actions
