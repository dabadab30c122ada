/*
 * Splits the main parameter's byte block over the parameters of its blocks, or copies the main
 * parameter to one other. A model change enters at UpdateViewFromModel: the main parameter runs
 * Dispatch or Forward, another bound one may rebuild the main block through
 * UpdateViewWhenChildrenChange. Both directions walk mBlocks in order with a running position, so
 * they must size and skip blocks in the same way or the bytes land in the wrong parameters. A busy
 * flag keeps the writes made here from starting another round. Create reads the XML and picks the
 * mode once, from the presence of child elements.
 */
#include "jucekestovalib/src/actions/DataDispatcher.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/DeclarativeUI/XmlTemplating.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Kestova::JuceKestovaLib::Actions {

using namespace DeclarativeUI;

namespace {

constexpr const char* kTooShort = "Data Dispatcher : there is more target blocks than available data !";

// The main id goes first, which makes it entry 0 and, in forward mode, the destination entry 1.
// Skip blocks bind nothing: main 3 with block ids 7, -1, 9 gives 3, 7, 9.
std::vector<std::uint32_t> BoundIds(std::uint32_t main, const std::vector<DataDispatcher::DataBlock>& blocks)
{
    std::vector<std::uint32_t> ids{main};
    for (const DataDispatcher::DataBlock& block : blocks) {
        if (block.mParamId != -1)
            ids.push_back(static_cast<std::uint32_t>(block.mParamId));
    }
    return ids;
}

// Clears the busy flag on every way out.
struct BusyScope
{
    bool& mFlag;
    ~BusyScope() { mFlag = false; }
};

} // namespace

// Bases are initialised before members, so BoundIds still sees the full list; only then is it
// moved into mBlocks.
DataDispatcher::DataDispatcher(const std::string& name, IParameterControllerGenerator* generator,
                               std::uint32_t mainParamId, std::vector<DataBlock> blocks, bool blockMode)
    : ActionBinding(generator, BoundIds(mainParamId, blocks))
    , ISmartComponentListener(name)
    , mMainParamId(mainParamId)
    , mBlockMode(blockMode)
    , mBlocks(std::move(blocks))
{
}

void DataDispatcher::UpdateViewFromModel(std::int32_t paramId)
{
    // A parameter written below may notify this binding again. The nested call is dropped,
    // otherwise a dispatch could start a rebuild and the rebuild another dispatch.
    if (mBusy)
        return;
    mBusy = true;
    BusyScope scope{mBusy};
    if (static_cast<std::uint32_t>(paramId) != mMainParamId) {
        UpdateViewWhenChildrenChange(paramId);
        return;
    }
    if (mBlockMode)
        Dispatch();
    else
        Forward();
}

// Cuts the bytes from the front without gaps: blocks of 1, 4 and 3 bytes start at 0, 1 and 5 and
// need 8 bytes in total. Bytes left over after the last block are ignored.
void DataDispatcher::Dispatch()
{
    IParameterController* main = EntryController(0);
    if (main == nullptr)
        return;
    const std::vector<std::uint8_t> bytes = main->GetData();
    const std::size_t n = bytes.size();
    std::size_t position = 0;
    for (const DataBlock& block : mBlocks) {
        // A negative size, which a skip block can carry, counts as 0, so the position never moves
        // backwards.
        const auto size = static_cast<std::size_t>(std::max(block.mSize, 0));
        // Checked before any byte of the block is read. Blocks already handled keep their new
        // values; this one and those after it are left alone.
        if (position + size > n) {
            CLog::LogMessage("parameters", LOG_ERROR, kTooShort);
            return;
        }
        if (block.mParamId != -1) {
            if (IParameterController* target = ControllerOf(static_cast<std::uint32_t>(block.mParamId))) {
                if (size == 1) {
                    // The byte becomes a normalised value, for example 128 gives about 0.502.
                    target->SetValue(static_cast<float>(bytes[position]) * kByteScale, true);
                } else if (size == 4) {
                    float value = 0.0f;
                    // Copied bytewise because the position need not be aligned for a float. The
                    // bytes are in the machine's own float layout, the same one the rebuild
                    // writes.
                    std::memcpy(&value, bytes.data() + position, sizeof value);
                    const float current = target->GetValue();
                    // NaN on either side counts as equal.
                    if (value < current || value > current)
                        target->SetValue(value, false);
                } else {
                    // Other sizes, 0 included, go out as raw bytes and are not compared with what
                    // the target holds.
                    target->SetData(std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(position),
                                                              bytes.begin() +
                                                                  static_cast<std::ptrdiff_t>(position + size)),
                                    false);
                }
            }
        }
        // Advances also for a skip block or a parameter without a controller, so that the
        // following blocks keep their offsets.
        position += size;
    }
}

void DataDispatcher::Forward()
{
    IParameterController* main = EntryController(0);
    IParameterController* destination = EntryController(1);
    if (main == nullptr || destination == nullptr)
        return;
    // The destination alone decides between stepped and continuous copying; the offset acts only
    // on the stepped path.
    const std::int32_t steps = destination->GetNbValues();
    if (steps > 0) {
        const std::int32_t v = destination->GetDiscreteValue();
        // The condition is compared with the step index here, with the plain value further down.
        // -1 stands for no condition.
        if (mDestCondition != -1.0f && static_cast<float>(v) != mDestCondition)
            return;
        // The offset loses its fraction towards zero: 1.9 adds 1, -1.9 subtracts 1.
        const std::int32_t t = main->GetDiscreteValue() + static_cast<std::int32_t>(std::trunc(mDestOffset));
        if (v == t)
            return;
        // Step to normalised value: step 2 of 5 gives 2 / 4 = 0.5. A single step would divide by
        // zero, hence the fixed 0.
        destination->SetValue(steps == 1 ? 0.0f : static_cast<float>(t) / static_cast<float>(steps - 1), false);
        return;
    }
    if (mDestCondition != -1.0f && destination->GetValue() != mDestCondition)
        return;
    if (main->GetValue() == destination->GetValue())
        return;
    destination->SetValue(main->GetValue(), false);
}

void DataDispatcher::UpdateViewWhenChildrenChange(std::int32_t /*paramId*/)
{
    // In forward mode a change of the destination is never copied back to the main parameter.
    if (!mBlockMode || !mRebuildOnChange)
        return;
    IParameterController* main = EntryController(0);
    if (main == nullptr)
        return;
    // Bytes that no block writes (skip blocks, the tail) keep what the main block holds.
    std::vector<std::uint8_t> buffer = main->GetData();
    const std::size_t n = buffer.size();
    std::size_t position = 0;
    for (const DataBlock& block : mBlocks) {
        const auto size = static_cast<std::size_t>(std::max(block.mSize, 0));
        if (position + size > n) {
            CLog::LogMessage("parameters", LOG_ERROR, kTooShort);
            // Leaves the loop only, unlike the dispatch: the blocks already written to the buffer
            // are still stored below.
            break;
        }
        if (block.mParamId != -1) {
            if (const IParameterController* source = ControllerOf(static_cast<std::uint32_t>(block.mParamId))) {
                if (size == 1) {
                    // Inverse of the dispatch, rounded to the nearest byte: 0.25 gives 63.75 and
                    // is stored as 64. The clamp keeps values outside 0 to 1 from overflowing the
                    // byte.
                    const float scaled = std::round(source->GetValue() / kByteScale);
                    buffer[position] = static_cast<std::uint8_t>(std::clamp(scaled, 0.0f, 255.0f));
                } else if (size == 4) {
                    const float value = source->GetValue();
                    std::memcpy(buffer.data() + position, &value, sizeof value);
                } else {
                    // A shorter data block leaves zeros after it; a longer one is cut to its slot.
                    const std::vector<std::uint8_t> data = source->GetData();
                    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(position),
                              buffer.begin() + static_cast<std::ptrdiff_t>(position + size), std::uint8_t{0});
                    std::copy_n(data.begin(), std::min(data.size(), size),
                                buffer.begin() + static_cast<std::ptrdiff_t>(position));
                }
            }
        }
        position += size;
    }
    // The whole block is written once, after all parameters have been collected, so the main
    // parameter never holds a half-built block.
    main->SetData(buffer, false);
}

std::unique_ptr<DataDispatcher> DataDispatcher::Create(XmlNode* node, const std::string& name,
                                                       BuilderContext& context)
{
    const ParametersAttributes main = GetParametersAttributes(node, name, context, "param");
    if (main.mId == kNoParamId)
        ThrowRequiredAttribute("param", {});
    std::vector<DataBlock> blocks;
    const bool blockMode = node->first_node() != nullptr &&
                           [&] {
                               // Only element children select block mode; an XML comment or text
                               // inside the node leaves it in forward mode.
                               for (XmlNode* c = node->first_node(); c != nullptr; c = c->next_sibling())
                                   if (c->type() == rapidxml::node_element)
                                       return true;
                               return false;
                           }();
    if (blockMode) {
        ForEachChildNodeWithConstants(
            node, context,
            [&](XmlNode* child) {
                const std::string element(child->name(), child->name_size());
                if (element != "data_block")
                    KESTOVA_THROW("[DATA DISPATCHER] Unknown node " + element);
                // "skip" wins over the other attributes: a child that has it is never asked for
                // "forward_to" or "block_size".
                if (const std::optional<std::string> skip = RawAttribute(child, "skip")) {
                    blocks.push_back(DataBlock{-1, LeadingInt(*skip)});
                    return;
                }
                const ParametersAttributes target =
                    GetParamIdFromNode(child, "data_block", child->first_attribute("forward_to"), context);
                std::int32_t size = 4;
                if (const std::optional<std::string> text = RawAttribute(child, "block_size"))
                    size = LeadingInt(*text);
                if (size < 0)
                    KESTOVA_THROW("[DATA DISPATCHER] " + name + ": negative block_size " + std::to_string(size));
                blocks.push_back(DataBlock{static_cast<std::int32_t>(target.mId), size});
            },
            kNumericConstants);
    } else {
        const ParametersAttributes target =
            GetParamIdFromNode(node, "data_dispatcher", node->first_attribute("forward_to"), context);
        // Forward reads only the bound id; the size given here plays no part in that mode.
        blocks.push_back(DataBlock{static_cast<std::int32_t>(target.mId), 4});
    }
    const auto number = [&](const char* attribute, float fallback) {
        const std::optional<std::string> text = RawAttribute(node, attribute);
        if (!text)
            return fallback;
        try {
            // Throws on text with no leading number and on a value out of a float's range; both
            // are reported with the dispatcher's name and the attribute.
            return std::stof(*text);
        } catch (const std::exception&) {
            KESTOVA_THROW("[DATA DISPATCHER] " + name + ": " + attribute + " is not a number: " + *text);
        }
    };
    const float ifDestEquals = number("if_dest_equals", -1.0f);
    const float destOffset = number("dest_offset", 0.0f);
    auto dispatcher = std::make_unique<DataDispatcher>(name, context.mGenerator, main.mId, std::move(blocks), blockMode);
    dispatcher->SetForwardCondition(ifDestEquals, destOffset);
    if (const XmlAttribute* flag = node->first_attribute("build_data_when_children_changed"))
        dispatcher->SetRebuildOnChange(xml_tools::GetBoolAttribute(flag, name));
    return dispatcher;
}

} // namespace Kestova::JuceKestovaLib::Actions
