// The velocity curve files: the folder listing, the document both ways and the name check.

#include "jucekestovalib/src/widgets/editors/VelocityCurveFiles.h"

#include "basictools/log/Log.h"
#include "basictools/resources/Resources.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/dialogs/KestovaDialog.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

namespace Kestova::JuceKestovaLib {

namespace fs = std::filesystem;

namespace {

// Log lines from this class carry these two names, so a search of the log for VelocityCurveFiles
// finds nothing.
constexpr const char* kSaveFunction = "Kestova::JuceKestovaLib::BrowsableVelocityEditor::SaveVelocityCurveFile";
constexpr const char* kLoadFunction = "Kestova::JuceKestovaLib::BrowsableVelocityEditor::LoadProfile";
// Shared by Write and Read. A different name here would make files already stored load as curves
// without points: Read would match no element and still answer kLoaded.
constexpr const char* kPointElement = "velocity-curve-point";

// The whole text as a number, or false.
bool ParseNumber(const std::string& text, float& value)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    // std::from_chars takes neither leading spaces nor a plus sign, so both are stepped over
    // first. Nothing may follow the number: " +0.5" gives 0.5, while "0.5 " and "0.5x" are refused
    // because `at` stops before `end`. An empty text fails with an error code.
    while (begin < end && *begin == ' ')
        ++begin;
    if (begin < end && *begin == '+')
        ++begin;
    const auto [at, error] = std::from_chars(begin, end, value);
    return error == std::errc() && at == end;
}

float VelocityCurveFilesUnit(float value)
{
    // std::from_chars reads "inf" and "nan" as numbers, so a file can bring either here. Infinity
    // becomes 1, and NaN fails the comparison and becomes 0; -0.2 gives 0 and 1.7 gives 1.
    return value >= 0.0f ? std::min(value, 1.0f) : 0.0f; // NaN: 0
}

// The names without extension, in the order the file system hands them out, which is not sorted.
// The error-code overloads keep a missing or unreadable folder from throwing: the answer is then
// empty, or holds what was found before the error.
std::vector<std::string> CurveFilesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return names;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        if (it->is_regular_file(error) && path.extension() == std::string(".") + VelocityCurveFiles::kExtension)
            names.push_back(path.stem().string());
    }
    return names;
}

} // namespace

std::string VelocityCurveFiles::DefaultCurveFolder()
{
    std::string main = Resources::GetInstance()->GetResourcesFolder();
    // The trailing slashes have to go first, since parent_path of "/a/main/" is "/a/main" and not
    // "/a". With them gone, "/a/main/" leads to "/a/resources/vel_profiles/".
    while (!main.empty() && main.back() == '/')
        main.pop_back();
    const fs::path parent = fs::path(main).parent_path();
    return (parent / "resources" / "vel_profiles").string() + "/";
}

std::string VelocityCurveFiles::DefaultUserCurveFolder()
{
    Resources& resources = *Resources::GetInstance();
    const std::string programData = resources.GetProgramDataFolder();
    // The program data folder only decides whether a per-user place exists; the path itself is
    // built from the product data folder. An empty or relative answer falls back to the shipped
    // curves' folder, because a relative path would depend on the working directory.
    if (programData.empty() || programData.front() != '/')
        return DefaultCurveFolder();
    std::string product = resources.GetProductDataFolder();
    while (!product.empty() && product.back() == '/')
        product.pop_back();
    return (fs::path(product) / "resources" / "vel_profiles").string() + "/";
}

int VelocityCurveFiles::AdoptUserCurves(const std::string& from, const std::string& to)
{
    std::error_code error;
    const fs::path source = fs::path(from) / "User";
    const fs::path target = fs::path(to) / "User";
    // An existing target folder means the copying is done. This keeps a curve the user has since
    // deleted from coming back at a later call, and keeps newer curves from being overwritten by
    // old ones.
    if (fs::equivalent(source, target, error) || fs::exists(target, error) || !fs::is_directory(source, error))
        return 0;
    int copied = 0;
    fs::create_directories(target, error);
    for (const std::string& name : CurveFilesIn(source)) {
        const std::string file = name + "." + kExtension;
        // Under a name the listing skips until the copy is whole.
        const fs::path part = target / (file + ".tmp");
        // This rename returns nothing and reports through `error`, hence the comma and the test of
        // `!error`. A copy counts only once it has its final name: "a.vel" is first "a.vel.tmp",
        // whose extension is ".tmp".
        if (fs::copy_file(source / file, part, fs::copy_options::overwrite_existing, error)
            && (fs::rename(part, target / file, error), !error))
            ++copied;
        else
            CLog::LogMessage("midi", LOG_ERROR, "Could not copy the velocity curve ", (source / file).string(), " to ",
                             target.string(), ": ", error.message());
    }
    return copied;
}

bool VelocityCurveFiles::IsValidName(const std::string& name, std::string& error)
{
    // The name becomes part of a path in SaveUserCurve and DeleteUserCurve, so both call this
    // before they build one.
    if (!ValidateEnteredName(name, kMaxNameLength, error))
        return false;
    // The character set already keeps separators out; a name of dots alone or with ".." in it
    // would still read as a way up the folder tree to whoever looks at it.
    if (name.find("..") != std::string::npos || name.find_first_not_of('.') == std::string::npos) {
        error = "Please use a name that is not made of dots or holds no '..'";
        return false;
    }
    return true;
}

std::vector<VelocityCurveFiles::Entry> VelocityCurveFiles::Scan(const std::string& curveFolder)
{
    return Scan(curveFolder, curveFolder);
}

std::vector<VelocityCurveFiles::Entry> VelocityCurveFiles::Scan(const std::string& curveFolder,
                                                                const std::string& userFolder)
{
    std::vector<Entry> entries;
    std::error_code error;
    const fs::path folder(curveFolder);
    // The "Factory" folder is what marks the place as a curve folder, so it is tested before the
    // user's curves are looked at, even when those live elsewhere.
    if (!fs::is_directory(folder / "Factory", error))
        return entries;
    // The list returned by CurveFilesIn lives until the loop ends, so its names can be moved out.
    // A factory and a user curve may share a name; only the flag tells such entries apart.
    for (std::string& name : CurveFilesIn(folder / "Factory"))
        entries.push_back({std::move(name), false});
    for (std::string& name : CurveFilesIn(fs::path(userFolder) / "User"))
        entries.push_back({std::move(name), true});
    return entries;
}

std::string VelocityCurveFiles::FormatNumber(float value)
{
    // std::to_chars ignores the locale, so the decimal sign is a dot everywhere and ParseNumber
    // can read it back. The longest float in this form takes 47 characters (sign, 39 digits, dot,
    // six decimals), so 64 are enough. 0.5 gives "0.500000".
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return error == std::errc() ? std::string(text, end) : std::string("0.000000");
}

bool VelocityCurveFiles::Write(const std::string& path, const std::vector<Point>& points)
{
    XmlDocument document;
    XmlNode* root = xml_tools::AddDeclarationAndRoot(&document);
    if (root == nullptr) {
        CLog::LogMessage("midi", LOG_ERROR, kSaveFunction, " Error on opening XML document.");
        return false;
    }
    // Coordinates are written as they come; the limit to 0..1 is applied in Read. An empty list
    // leaves a root without points, and Read's loop takes such a root as a loaded curve with none.
    for (const auto& [x, y] : points)
        xml_tools::AppendChildNodeWithAttributes(document, kPointElement, root, "x", FormatNumber(x), "y",
                                                 FormatNumber(y));
    if (!xml_tools::WriteDocumentToFile(path, &document)) {
        CLog::LogMessage("midi", LOG_ERROR, kSaveFunction, " Failed to save midi config pref on file ", path);
        return false;
    }
    return true;
}

bool VelocityCurveFiles::SaveUserCurve(const std::string& curveFolder, const std::string& name,
                                       const std::vector<Point>& points, std::string& error)
{
    if (!IsValidName(name, error))
        return false;
    const fs::path folder = fs::path(curveFolder) / "User";
    const std::string path = (folder / (name + "." + kExtension)).string();
    try {
        // The throwing overload is used here, so a folder that can't be made ends in the handler
        // below, which logs it and puts the reason in `error`. It does nothing when the folder
        // exists.
        fs::create_directories(folder);
        return Write(path, points);
    } catch (const std::exception& e) {
        CLog::LogMessage("description", LOG_ERROR, kSaveFunction, " [XML] Error on write midi config file ", path, " : ",
                         e.what());
        error = e.what();
        return false;
    }
}

VelocityCurveFiles::LoadStatus VelocityCurveFiles::Read(const std::string& path, std::vector<Point>& points)
{
    try {
        XmlDocument document;
        std::string text;
        const XmlNode* root = xml_tools::ReadXMLFileRoot(path, document, text, false);
        if (root == nullptr) {
            CLog::LogMessage("midi", LOG_ERROR, kLoadFunction,
                             " Error on opening XML file : filename_plug_prefmidi = ", path);
            return LoadStatus::kNotFound;
        }
        // Points are gathered aside and moved to the caller only after the last one has parsed, so
        // a bad tenth point does not leave nine new ones behind.
        std::vector<Point> read;
        for (const XmlNode* node = root->first_node(kPointElement); node != nullptr;
             node = node->next_sibling(kPointElement)) {
            const XmlAttribute* x = xml_tools::FindAttribute(node, "x");
            const XmlAttribute* y = xml_tools::FindAttribute(node, "y");
            if (x == nullptr || y == nullptr)
                return LoadStatus::kIncomplete;
            float px = 0.0f;
            float py = 0.0f;
            // Thrown to reach the handler below, so that a bad number is logged and answered as
            // kMalformed in the same way as a file that does not parse.
            if (!ParseNumber(xml_tools::AttributeText(x), px) || !ParseNumber(xml_tools::AttributeText(y), py))
                throw std::invalid_argument("a point's coordinate is not a number");
            read.emplace_back(VelocityCurveFilesUnit(px), VelocityCurveFilesUnit(py));
        }
        points = std::move(read);
        return LoadStatus::kLoaded;
    } catch (const std::exception& e) {
        CLog::LogMessage("description", LOG_ERROR, kLoadFunction, " [XML] Error on parse midi config file ", path, " : ",
                         e.what());
        return LoadStatus::kMalformed;
    }
}

VelocityCurveFiles::LoadStatus VelocityCurveFiles::Load(const std::string& curveFolder, const std::string& name,
                                                        bool user, std::vector<Point>& points)
{
    const fs::path folder = fs::path(curveFolder) / (user ? "User" : "Factory");
    std::string found;
    // The name is compared with the listing and is not joined into a path itself, so "../x" simply
    // ends as kNotFound. IsValidName is not asked, which lets a file put into the folder by hand
    // load under a name the save dialog would refuse. The match is exact, upper and lower case
    // included.
    for (const std::string& stem : CurveFilesIn(folder)) {
        if (stem == name)
            found = (folder / (stem + "." + kExtension)).string();
    }
    if (found.empty())
        return LoadStatus::kNotFound;
    return Read(found, points);
}

bool VelocityCurveFiles::DeleteUserCurve(const std::string& curveFolder, const std::string& name)
{
    std::string error;
    // The name is joined into the path below, so it has to pass the same check as on saving.
    // "User" is fixed in that path, which leaves factory curves out of reach here.
    if (!IsValidName(name, error))
        return false;
    std::error_code failure;
    const fs::path path = fs::path(curveFolder) / "User" / (name + "." + kExtension);
    if (!fs::is_regular_file(path, failure))
        return false;
    return fs::remove(path, failure);
}

} // namespace Kestova::JuceKestovaLib
