/*
 * Turns a discrete source parameter into a block of connection bits on a destination parameter,
 * using one XML file per source value. Create checks the declaration and fixes the ordered list of
 * files; after that the object reacts to changes of the source. ParamChangedNotification picks a
 * file from the normalised value, and Load parses it into mBlock and sends the block through the
 * controller. A file that can't be used is given up before the sending step, so this code leaves
 * the destination as it was.
 */
#include "wrapperlib/src/actions/XMLDataLoader.h"

#include "basictools/log/LogForms.h"
#include "basictools/resources/Resources.h"
#include "basictools/strings/NumberParse.h"
#include "jucekestovalib/src/DeclarativeUI/XmlTemplating.h"
#include "wrapperlib/src/actions/ActionForms.h"

#include <filesystem>

namespace Kestova::WrapperLib {

using namespace ActionForms;
namespace DeclarativeUI = JuceKestovaLib::DeclarativeUI;

namespace {

constexpr const char* kXMLDataLoaderSource = "wrapperlib/src/actions/XMLDataLoader";
constexpr const char* kXMLDataLoaderCreate = "Kestova::WrapperLib::XMLDataLoader::Create";

} // namespace

std::unique_ptr<XMLDataLoader> XMLDataLoader::Create(XmlNode* element, const ParamNameResolver& resolve,
                                                     IParamActionController& controller, ConstantTables& constants)
{
    const std::string sourceName = WithConstants(Required(element, "src", kXMLDataLoaderSource, __LINE__), constants);
    const std::uint32_t sourceId = resolve(sourceName);
    const std::uint32_t destinationId = resolve(WithConstants(Required(element, "dest", kXMLDataLoaderSource, __LINE__), constants));
    controller.GetParam(sourceId);
    controller.GetParam(destinationId);
    const std::size_t items = controller.GetParamDescProxy().GetDescriptor(sourceId).GetItemCount();
    // The item count is what the file list is checked against below, so a source without items
    // can't be served.
    if (items == 0)
        throw CException("[XMLDataLoader] SrcParam must be discrete: " + sourceName, kXMLDataLoaderCreate, __LINE__);

    std::vector<std::string> paths;
    DeclarativeUI::ForEachChildNodeWithConstants(element, constants, [&](XmlNode* child) {
        if (NodeName(child) != "child")
            throw CException("[XMLDataLoader] Unknown node " + NodeName(child),
                             "Kestova::WrapperLib::XMLDataLoader::ReadChildElement", __LINE__);
        const std::string path = Required(child, "path", kXMLDataLoaderSource, __LINE__);
        std::string folder;
        // A file that isn't found is not reported here. It leaves the list one short, so the count
        // check after the loop throws.
        if (Resources::GetInstance()->FindResourceFile(path, folder, true))
            paths.push_back(folder + path);
    }, DeclarativeUI::kTemplatingNone);
    // The file is later chosen by position alone, so there must be exactly one per value, in the
    // order of the values. Four items with three files found is an error, not a shorter list.
    if (paths.size() != items)
        throw CException("[XMLDataLoader] Number of child:  " + std::to_string(paths.size())
                             + " != Numbers of param values: " + std::to_string(items),
                         kXMLDataLoaderCreate, __LINE__);
    return std::make_unique<XMLDataLoader>(sourceId, destinationId, std::move(paths), controller);
}

// Expects filePaths in the order of the source's values, as Create builds it. The controller is
// kept by reference and must outlive this object.
XMLDataLoader::XMLDataLoader(std::uint32_t sourceId, std::uint32_t destinationId, std::vector<std::string> filePaths,
                             IParamActionController& controller)
    : mSourceId(sourceId)
    , mDestinationId(destinationId)
    , mFilePaths(std::move(filePaths))
    , mController(controller)
    , mSourceRegistration(controller, sourceId, this)
{
}

void XMLDataLoader::ParamChangedNotification(std::uint32_t paramId, const ParamValue& value, std::int32_t)
{
    // An empty list must stop here, since count - 1 below would wrap around.
    if (paramId != mSourceId || value.HoldsData() || mFilePaths.empty())
        return;
    const float sourceValue = value.GetFloat();
    if (sourceValue == mLastSourceValue)
        return;
    // Remembered before loading, so a file that fails is not tried again until the source value
    // changes.
    mLastSourceValue = sourceValue;
    // n x value here, not (n - 1) x value: each item owns an equal share of 0..1.
    const std::size_t count = mFilePaths.size();
    const float scaled = static_cast<float>(count) * sourceValue;
    // With 4 files, 0.5 scales to 2.0 and picks index 2; 1.0 scales to 4.0, which the outer min
    // brings back to 3. The inner min limits the float before it is converted, and zero, negative
    // or NaN values pick the first file.
    const std::size_t index = scaled > 0.0f ? std::min(static_cast<std::size_t>(std::min(scaled, static_cast<float>(count))), count - 1) : 0;
    Load(mFilePaths[index]);
}

void XMLDataLoader::Load(const std::string& path)
{
    // With the error_code form a failing file system query counts as a missing file instead of
    // throwing, which matters because this check is outside the try block.
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        KLOG_AT("description", LOG_ERROR, "[XML] Error on parse algorithm file ", path);
        return;
    }
    try {
        XmlDocument document;
        std::string text;
        const XmlNode* root = nullptr;
        if (xml_tools::ReadXMLFile(path, document, text, false)) {
            // Walks the top-level nodes because a declaration or comment may come before the root
            // element.
            for (const XmlNode* node = document.first_node(); node != nullptr; node = node->next_sibling()) {
                if (node->type() == rapidxml::node_element && NodeName(node) == "rootnode") {
                    root = node;
                    break;
                }
            }
        }
        if (root == nullptr) {
            KLOG_AT("midi", LOG_ERROR, " Error on opening XML file : algorithm = ", path);
            return;
        }
        // Bits are only ever set below, so connections of the previously loaded file would remain
        // without this.
        mBlock.fill(0);
        for (const XmlNode* dest = root->first_node("dest"); dest != nullptr; dest = dest->next_sibling("dest")) {
            const XmlAttribute* destinationAttribute = Attr(dest, "id");
            // A missing id abandons the whole file: the partly filled block is not sent, and the
            // next load clears it.
            if (destinationAttribute == nullptr)
                return;
            const std::int32_t d = StoiLike(Text(destinationAttribute));
            for (const XmlNode* src = dest->first_node("src"); src != nullptr; src = src->next_sibling("src")) {
                const XmlAttribute* sourceAttribute = Attr(src, "id");
                if (sourceAttribute == nullptr)
                    return;
                const std::int32_t s = StoiLike(Text(sourceAttribute));
                // Each dest owns six consecutive bits; src ids count from 1, dest ids from 0. Dest
                // 2 with src 3 gives 2 + 12 = 14, which is bit 6 of byte 1.
                const std::int64_t bit = static_cast<std::int64_t>(s - 1) + 6 * static_cast<std::int64_t>(d);
                // Connections outside the block's 48 bits would write past it.
                if (s < 1 || d < 0 || bit >= static_cast<std::int64_t>(kBlockBytes * 8)) {
                    KLOG_AT("description", LOG_WARNING, "[XML] Connection outside the data block skipped in ", path,
                            ": dest ", d, ", src ", s);
                    continue;
                }
                mBlock[static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(1u << (bit % 8));
            }
        }
    } catch (const std::exception& e) {
        KLOG_AT("description", LOG_ERROR, "[XML] Error on parse XML data file ", path, " : ", e.what());
        return;
    } catch (...) {
        KLOG_AT("description", LOG_ERROR, "[XML] Error on parse XML data file ", path);
        return;
    }
    // Reached only once the whole file has been read. A root without any dest still sends a block,
    // with all bits clear.
    ParamValue block;
    block.SetData(mBlock.data(), mBlock.size());
    mController.SetParamValue(kOriginAction, mDestinationId, block);
}

} // namespace Kestova::WrapperLib
