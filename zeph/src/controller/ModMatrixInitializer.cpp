#include "zeph/src/controller/ModMatrixInitializer.h"

#include "basictools/Exception.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/PresetManager.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace Kestova::Zeph {

namespace {

constexpr const char* kCreate = "Kestova::Zeph::ModMatrixInitializer::Create";
// A grid or an engine table larger than this is a broken file, not a matrix.
constexpr long kMaxCount = 4096;
constexpr float kNeutral = 0.5f;

std::uint64_t ReadCount(const XmlNode* element, const char* name, std::uint64_t absent)
{
    const XmlAttribute* attribute = element->first_attribute(name);
    if (attribute == nullptr)
        return absent;
    const long value = std::atol(std::string(attribute->value(), attribute->value_size()).c_str());
    if (value < 0 || value > kMaxCount)
        throw CException(std::string("[ModMatrixInitializer] attribute ") + name + " must be between 0 and " +
                             std::to_string(kMaxCount),
                         kCreate, __LINE__);
    return static_cast<std::uint64_t>(value);
}

} // namespace

std::unique_ptr<ModMatrixInitializer> ModMatrixInitializer::Create(const XmlNode* element,
                                                                   const WrapperLib::ParamNameResolver& resolve,
                                                                   WrapperLib::IParamActionController& controller)
{
    Layout layout;
    layout.columns = ReadCount(element, "nb-cols", 10);
    layout.rows = ReadCount(element, "nb-rows", 9);
    layout.engineSources = ReadCount(element, "engine-src", 10);
    layout.engineDestinations = ReadCount(element, "engine-dest", 49);
    const char* const names[] = {"first_amount", "first_gui_src", "first_gui_dest", "first_gui_amount"};
    std::uint32_t* const ids[] = {&layout.firstAmountId, &layout.firstGuiSourceId, &layout.firstGuiDestinationId,
                                  &layout.firstGuiAmountId};
    for (int i = 0; i < 4; ++i) {
        const XmlNode* child = element->first_node(names[i]);
        const XmlAttribute* param = child != nullptr ? child->first_attribute("param") : nullptr;
        if (param == nullptr)
            throw CException(std::string("[ModMatrixInitializer] node ") + names[i] + " with a param attribute missing",
                             kCreate, __LINE__);
        *ids[i] = resolve(std::string(param->value(), param->value_size()));
    }
    auto* base = dynamic_cast<WrapperLib::BaseController*>(&controller);
    WrapperLib::IPresetManager* presets = base != nullptr ? base->GetPresetManager() : nullptr;
    return std::make_unique<ModMatrixInitializer>(controller, layout, presets);
}

ModMatrixInitializer::ModMatrixInitializer(WrapperLib::IParamActionController& controller, const Layout& layout,
                                           WrapperLib::IPresetManager* presets)
    : mController(controller), mLayout(layout), mPresets(presets)
{
    if (mPresets != nullptr)
        mPresets->AddListener(this);
}

ModMatrixInitializer::~ModMatrixInitializer()
{
    if (mPresets != nullptr)
        mPresets->RemoveListener(this);
}

float ModMatrixInitializer::Read(std::uint32_t paramId)
{
    return mController.GetParam(paramId).GetValue().GetFloat(); // data reads 0, with its own log line
}

std::int64_t ModMatrixInitializer::EngineIndex(float value, std::uint64_t count)
{
    if (!(value > 0.0f))
        return -1;
    // A selector of count + 1 items stores item k as k / count; the product may land a hair
    // below k, which must not pick the entry before it.
    const double scaled = static_cast<double>(count) * static_cast<double>(value) + 1e-4;
    const auto index = static_cast<std::int64_t>(scaled) - 1;
    return index < static_cast<std::int64_t>(count) ? index : static_cast<std::int64_t>(count) - 1;
}

void ModMatrixInitializer::OnCurrentPresetChanged()
{
    const std::uint64_t sources = mLayout.engineSources;
    const std::uint64_t destinations = mLayout.engineDestinations;
    // What the grid says of every engine pair: nothing (-1), or the amount of its last cell that is
    // not neutral.
    std::vector<float> grid(sources * destinations, -1.0f);
    for (std::uint64_t i = 0; i < mLayout.rows; ++i) {
        const std::int64_t s = EngineIndex(Read(mLayout.firstGuiSourceId + static_cast<std::uint32_t>(i)), sources);
        if (s < 0)
            continue;
        for (std::uint64_t j = 0; j < mLayout.columns; ++j) {
            const std::int64_t d =
                EngineIndex(Read(mLayout.firstGuiDestinationId + static_cast<std::uint32_t>(j)), destinations);
            if (d < 0)
                continue;
            const float a = Read(mLayout.firstGuiAmountId + static_cast<std::uint32_t>(i * mLayout.columns + j));
            float& cell = grid[static_cast<std::uint64_t>(d) * sources + static_cast<std::uint64_t>(s)];
            if (a != kNeutral && !std::isnan(a))
                cell = a;
        }
    }
    for (std::uint64_t s = 0; s < sources; ++s) {
        for (std::uint64_t d = 0; d < destinations; ++d) {
            const float value = grid[d * sources + s];
            if (value < 0.0f)
                continue;
            const auto id = mLayout.firstAmountId + static_cast<std::uint32_t>(d * sources + s);
            if (Read(id) != value)
                mController.SetParamValue(WrapperLib::kOriginAction, id, WrapperLib::ParamValue(value));
        }
    }
    // The routings the preset brings that no cell holds (set on a knob's ring, or a grid that was
    // full) are told again, so that the grid shows them in its free rows and columns. The told
    // value is the one stored, and the grid's writes that follow neither mark the preset modified
    // nor make a history step.
    for (std::uint64_t s = 0; s < sources; ++s) {
        for (std::uint64_t d = 0; d < destinations; ++d) {
            if (grid[d * sources + s] >= 0.0f)
                continue;
            const auto id = mLayout.firstAmountId + static_cast<std::uint32_t>(d * sources + s);
            const float value = Read(id);
            if (std::abs(value - kNeutral) > 1e-4f && !std::isnan(value))
                mController.SetParamValue(WrapperLib::kOriginNoMacroNoMark, id, WrapperLib::ParamValue(value));
        }
    }
}

} // namespace Kestova::Zeph
