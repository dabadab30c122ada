#pragma once

// "param_match_show": shows the components it names ("components", separated by ";") while two
// stepped parameters stand on the same item, and hides them otherwise; an item listed in
// "except" (item indices separated by ";", "0" by default: a list's None) never counts as a
// match. It follows both parameters, host automation and preset loads included. The product
// screen marks with it the rows of the modulation grid whose source is the source shown.
// Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/actions/ActionSupport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib::DeclarativeUI {
class SmartComponent;
}

namespace Kestova::JuceKestovaLib::Actions {

class ParamMatchShow : public DeclarativeUI::ISmartComponentListener, public ActionBinding
{
public:
    // Throws CException for a list of other than two parameters, a parameter without items and a
    // component the screen does not have.
    static std::unique_ptr<ParamMatchShow> Create(XmlNode* node, const std::string& name, BuilderContext& context);
    ParamMatchShow(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   const std::vector<std::uint32_t>& ids, std::vector<DeclarativeUI::SmartComponent*> shown,
                   std::vector<std::int32_t> excepted);
    ~ParamMatchShow() override;

    // Whether the two parameters stand on the same item, not an excepted one.
    bool Matches() const;
    void Apply();

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void onGuiLoaded() override { Apply(); }

private:
    std::vector<DeclarativeUI::SmartComponent*> mShown;
    std::vector<std::int32_t> mExcepted;
};

} // namespace Kestova::JuceKestovaLib::Actions
