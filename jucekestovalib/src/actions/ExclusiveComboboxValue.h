#pragma once

// "exclusive_combobox": a value that one of several stepped parameters holds is shown disabled in
// the popups of the target comboboxes, so that no two of them pick it (values listed as
// non-exclusive may be shared). Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"
#include "jucekestovalib/src/actions/ActionSupport.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {
class Combobox;
} // namespace Kestova::JuceKestovaLib

namespace Kestova::JuceKestovaLib::Actions {

class ExclusiveComboboxValue : public ActionBinding, public DeclarativeUI::ISmartComponentListener
{
public:
    // Throws CException when the parameters do not all have as many values as the first.
    ExclusiveComboboxValue(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<std::uint32_t>& ids);
    ~ExclusiveComboboxValue() override;

    static std::unique_ptr<ExclusiveComboboxValue> Create(XmlNode* node, const std::string& name,
                                                          BuilderContext& context);

    void AddTarget(Combobox* combobox);
    void SetNonExclusive(std::set<std::uint32_t> values) { mNonExclusive = std::move(values); }

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

private:
    std::map<std::uint32_t, std::int32_t> mHeld;
    std::vector<Combobox*> mTargets;
    std::set<std::uint32_t> mNonExclusive;
};

} // namespace Kestova::JuceKestovaLib::Actions
