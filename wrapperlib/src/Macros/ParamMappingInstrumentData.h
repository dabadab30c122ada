#pragma once

// The readers of the mapping configuration's default-target data: the "dest" lists of the
// families, an instrument's default macros, and the four per-instrument lists (follow-up rules,
// name-parameter links, display-name overrides, bipolar names). Reading stores texts and
// numbers only; names are resolved and conditions tested when mappings are made.
//
// Errors throw CException (or the standard conversion errors); the records keep what was filled
// before the throw, so a caller that must not half-apply reads into copies.

#include "basictools/xml/XmlTools.h"
#include "wrapperlib/src/Macros/MappingModel.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {

class ParamMappingInstrumentData
{
public:
    using DefaultMacroLists = std::array<std::vector<DefaultMacro>, kMappingInstrumentCount>;
    using Records = std::array<ParamMappingInstrumentData, kMappingInstrumentCount>;

    std::vector<FollowUpRule> followUpRules;
    std::vector<NameParamLink> nameParamLinks;
    std::vector<DisplayNameOverride> displayOverrides;
    std::vector<std::string> bipolarParams;

    // Reads the "dest" children of `element` into `page` and its other lists into `record`.
    // False when the page ends up without a target.
    static bool LoadDefaultParams(const XmlNode* element, DefaultTargetPage& page, ParamMappingInstrumentData& record);
    // The "instrument" children of a "param" element, one page per instrument index.
    static bool ReadInstrumentPages(const XmlNode* param, std::vector<DefaultTargetPage>& pages,
                                    DefaultMacroLists& macros, Records& records);
    static bool ReadDefaultMacros(const XmlNode* element, DefaultMacroLists& macros, Records& records,
                                  std::int32_t instrument);
    // 1..61, or 0 (logged) for a name of neither list of the instrument table.
    static std::int32_t ReadInstrumentIndex(const XmlNode* element);
    // False when the element is not a condition (no "if" or "param", or no test while "if" is
    // not "1"). `idx` and `idx2` replace "IDX" and "IDX2" in parameter names; -1 leaves them.
    static bool ReadTargetCondition(const XmlNode* element, TargetCondition& condition, std::int32_t idx,
                                    std::int32_t idx2);
    static void ReadCurveValues(const XmlNode* element, MappingCurveValues& curve);
};

} // namespace Kestova::WrapperLib
