/*
 * Turns the attribute text of a markup element into strings, numbers and substituted paths, and
 * locates a folder by the info.txt inside it. Nothing is kept between calls: the substitutions
 * read the builder's string constants and the image manager's path variables at the time of the
 * call. A missing attribute either throws or gives the caller's default, and a folder that isn't
 * found comes back as an empty string.
 */
#include "jucekestovalib/src/widgets/instrument/PictureFolder.h"

#include "basictools/Exception.h"
#include "basictools/resources/Resources.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/graphics/KestovaImageManager.h"

#include <cstdlib>
#include <filesystem>

namespace Kestova::JuceKestovaLib::PictureFolder {

using namespace DeclarativeUI;

namespace {

const XmlAttribute* Attribute(const XmlNode* element, const char* name)
{
    return FindAttribute(name, element, nullptr);
}

std::string PictureFolderTextOf(const XmlAttribute* a) { return std::string(a->value(), a->value_size()); }

} // namespace

std::string Required(const XmlNode* element, const char* name, const char* location)
{
    const XmlAttribute* a = Attribute(element, name);
    if (a == nullptr)
        throw CException(std::string("Attribute (") + name + ") required not defined", location, __LINE__);
    return PictureFolderTextOf(a);
}

// The default covers only an absent attribute. Text that is present but has no leading digits
// gives 0, and trailing text is ignored, so "12px" gives 12.
int Integer(const XmlNode* element, const char* name, int defaultValue)
{
    const XmlAttribute* a = Attribute(element, name);
    return a == nullptr ? defaultValue : std::atoi(PictureFolderTextOf(a).c_str());
}

float Number(const XmlNode* element, const char* name, float defaultValue)
{
    const XmlAttribute* a = Attribute(element, name);
    return a == nullptr ? defaultValue : static_cast<float>(std::atof(PictureFolderTextOf(a).c_str()));
}

std::string WithResolution(std::string text)
{
    const auto& variables = KestovaImageManager::GetInstance()->GetPathVariables();
    const auto size = variables.find("__SIZE__");
    const std::string value = size == variables.end() ? std::string() : size->second;
    // The search resumes behind the inserted value, so a value that itself contains the marker
    // can't make this loop endless. With no such variable the value is empty and the marker is
    // simply removed.
    for (std::size_t at = text.find("__SIZE__"); at != std::string::npos; at = text.find("__SIZE__", at + value.size()))
        text.replace(at, 8, value);
    return text;
}

std::string Substituted(const std::string& text, BuilderContext& context)
{
    return WithResolution(ReplaceAliases(text, context.mStringConstants));
}

std::string Find(const std::string& folder)
{
    const std::string info = folder + "/info.txt";
    // With an error code, the file test reports a failure as false instead of throwing.
    std::error_code error;
    if (std::filesystem::path(folder).is_absolute())
        return std::filesystem::is_regular_file(info, error) ? folder : std::string();
    std::string found;
    if (!Resources::GetInstance()->FindResourceFile(info, found))
        return {};
    return std::filesystem::path(found + info).parent_path().string();
}

std::vector<std::string> Tokens(const std::string& text)
{
    std::vector<std::string> tokens;
    std::size_t start = 0;
    // The bound includes text.size() because a trailing '_' leaves start exactly there; the last
    // piece is then empty and dropped. "a__b_" gives "a" and "b".
    while (start <= text.size()) {
        const std::size_t end = text.find('_', start);
        const std::string token = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!token.empty())
            tokens.push_back(token);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return tokens;
}

int Decimal(const std::string& token)
{
    return std::stoi(token);
}

} // namespace Kestova::JuceKestovaLib::PictureFolder
