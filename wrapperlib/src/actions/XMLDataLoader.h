#pragma once

#include "jucekestovalib/src/DeclarativeUI/ConstantTables.h"
#include "wrapperlib/src/actions/IParamAction.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {

// Ties every item of a discrete source to a data file listing which sources connect to which
// destinations; the selected file becomes a 48-bit connection block in a data parameter
// ("xml_data_loader").
class XMLDataLoader : public IParamAction
{
public:
    static constexpr std::size_t kBlockBytes = 6;

    static std::unique_ptr<XMLDataLoader> Create(XmlNode* element, const ParamNameResolver& resolve,
                                                 IParamActionController& controller,
                                                 JuceKestovaLib::DeclarativeUI::ConstantTables& constants);

    XMLDataLoader(std::uint32_t sourceId, std::uint32_t destinationId, std::vector<std::string> filePaths,
                  IParamActionController& controller);

    void ParamChangedNotification(std::uint32_t paramId, const ParamValue& value, std::int32_t origin) override;

private:
    void Load(const std::string& path);

    std::uint32_t mSourceId;
    std::uint32_t mDestinationId;
    std::vector<std::string> mFilePaths;
    IParamActionController& mController;
    std::array<std::uint8_t, kBlockBytes> mBlock{};
    float mLastSourceValue = -1.0f;
    ParamRegistration mSourceRegistration;
};

} // namespace Kestova::WrapperLib
