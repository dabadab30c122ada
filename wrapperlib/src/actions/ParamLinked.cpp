#include "wrapperlib/src/actions/ParamLinked.h"

#include "wrapperlib/src/actions/ActionForms.h"

#include <algorithm>
#include <cstring>

namespace Kestova::WrapperLib {

using namespace ActionForms;

namespace {

constexpr const char* kParamLinkedSource = "wrapperlib/src/actions/ParamLinked";
constexpr const char* kParamLinkedCreate = "Kestova::WrapperLib::ParamLinked::Create";

bool ReadFlag(const XmlNode* node, const char* name)
{
    const XmlAttribute* attribute = Attr(node, name);
    return attribute != nullptr && xml_tools::GetBoolAttribute(attribute, NodeName(node));
}

} // namespace

std::unique_ptr<ParamLinked> ParamLinked::Create(const XmlNode* element, const ParamNameResolver& resolve,
                                                 IParamActionController& controller, ConstantTables& constants)
{
    if (ReadFlag(element, "orvane"))
        return nullptr;
    InstrumentParamDescProxy& registry = controller.GetParamDescProxy();

    std::uint32_t linkParamId = kNoLinkParam;
    if (const XmlAttribute* link = Attr(element, "link")) {
        linkParamId = resolve(WithConstants(Text(link), constants));
        controller.GetParam(linkParamId);
        if (registry.GetDescriptor(linkParamId).mDefaultValue.HoldsData())
            throw CException("[ParamLinked] Link param must be a float param", kParamLinkedCreate, __LINE__);
    }

    std::vector<LinkedParam> linked;
    std::int32_t firstMaster = -1;
    ForEachElement(element, [&](const XmlNode* child) {
        if (NodeName(child) != "param")
            throw CException("[ParamLinked] Unknown node " + NodeName(child), kParamLinkedCreate, __LINE__);
        const std::uint32_t id = resolve(WithConstants(Required(child, "name", kParamLinkedSource, __LINE__), constants));
        controller.GetParam(id);
        const LinkedParam member{id, ReadFlag(child, "reverse"), ReadFlag(child, "master")};
        if (member.master && firstMaster < 0)
            firstMaster = static_cast<std::int32_t>(id);

        std::int32_t slot = 0;
        registry.GetSlotIdFromParamId(id, slot);
        if (slot == 1 || slot == 2) {
            if (member.reversed) {
                ParamDescriptor& descriptor = const_cast<ParamDescriptor&>(registry.GetDescriptor(id));
                if (descriptor.mSentToEngine)
                    throw CException("Reversed ParamLinked must be used with vst non transmitted to processor only",
                                     kParamLinkedSource, __LINE__);
                if ((descriptor.mHostFlags & kHostCanAutomate) != 0)
                    throw CException("Reversed ParamLinked must be used with vst non automatable only", kParamLinkedSource,
                                     __LINE__);
                if (firstMaster < 0)
                    throw CException("Reversed ParamLinked must be associated with a master parameter", kParamLinkedSource,
                                     __LINE__);
                descriptor.mMasterParamId = firstMaster;
            }
        } else if ((id & kInternalParamBit) == 0) {
            throw CException("ParamLinked must be used with internal parameters only", kParamLinkedSource, __LINE__);
        }
        if (member.reversed && linkParamId != kNoLinkParam)
            throw CException("[ParamLinked] reverse and link_param does not work well together", kParamLinkedCreate, __LINE__);
        linked.push_back(member);
    });
    if (linked.empty())
        throw CException("[ParamLinked] Found no parameters to link ", kParamLinkedCreate, __LINE__);
    return std::make_unique<ParamLinked>(linkParamId, std::move(linked), controller);
}

ParamLinked::ParamLinked(std::uint32_t linkParamId, std::vector<LinkedParam> linked,
                         IParamActionController& controller)
    : mLinkParamId(linkParamId)
    , mLinked(std::move(linked))
    , mController(controller)
    , mLinkOn(linkParamId == kNoLinkParam)
{
    mRegistrations.reserve(mLinked.size() + 1);
    if (mLinkParamId != kNoLinkParam)
        mRegistrations.emplace_back(controller, mLinkParamId, this);
    for (const LinkedParam& member : mLinked)
        mRegistrations.emplace_back(controller, member.paramId, this);
}

float ParamLinked::CurrentValue(std::uint32_t paramId)
{
    if ((paramId & kInternalParamBit) == 0)
        return mController.GetParamFloat(paramId);
    std::uint64_t count = 0;
    const std::uint8_t* bytes = nullptr;
    mController.GetParamValueBytes(paramId, count, bytes);
    float value = -1.0f;
    if (count == 4 && bytes != nullptr)
        std::memcpy(&value, bytes, 4);
    return value;
}

void ParamLinked::SetMember(std::uint32_t paramId, float value, std::int32_t origin)
{
    mController.BeginEdit(kOriginAction, paramId);
    mController.SetParamValue(origin, paramId, ParamValue(value));
    mController.EndEdit(kOriginAction, paramId);
}

void ParamLinked::ParamChangedNotification(std::uint32_t paramId, const ParamValue& value, std::int32_t origin)
{
    if (mBusyId != 0 && mBusyId != paramId)
        return;
    mBusyId = paramId;
    const float x = value.HoldsData() ? 0.0f : value.GetFloat();
    const bool isLink = paramId == mLinkParamId;

    if (mController.IsPresetLoading()) {
        if (isLink)
            mLinkOn = x > 0.0f;
        const bool master = std::any_of(mLinked.begin(), mLinked.end(),
                                        [&](const LinkedParam& m) { return m.paramId == paramId && m.master; });
        if (!master) {
            mBusyId = 0;
            return;
        }
    }

    if (isLink) {
        const bool on = x > 0.0f;
        if (on != mLinkOn) {
            mLinkOn = on;
            if (on) {
                const float v = CurrentValue(mLinked.front().paramId);
                for (const LinkedParam& member : mLinked)
                    SetMember(member.paramId, v, origin);
            }
        }
    } else if (mLinkOn) {
        bool reversed = false;
        for (const LinkedParam& member : mLinked) {
            if (member.paramId == paramId)
                reversed = member.reversed;
        }
        for (const LinkedParam& member : mLinked) {
            if (member.paramId != paramId)
                SetMember(member.paramId, member.reversed != reversed ? 1.0f - x : x, origin);
        }
    }
    mBusyId = 0;
}

std::vector<std::uint32_t> ParamLinked::GetLinkedIds(std::uint32_t paramId) const
{
    std::vector<std::uint32_t> ids;
    const bool member = std::any_of(mLinked.begin(), mLinked.end(),
                                    [&](const LinkedParam& m) { return m.paramId == paramId; });
    if (!mLinkOn || !member)
        return ids;
    for (const LinkedParam& m : mLinked) {
        if (m.paramId != paramId)
            ids.push_back(m.paramId);
    }
    return ids;
}

} // namespace Kestova::WrapperLib
