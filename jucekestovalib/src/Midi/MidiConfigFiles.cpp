/*
 * Reads and writes MIDI assignment configurations as XML, through two functions that work on nodes
 * and the manager methods that load, save, export and import files. Loading and importing parse
 * into a local list, merge it into copies of the manager's lists and swap the copies in at the
 * end. Saving first moves pending edits from the working configuration into the user list, then
 * writes that list. Failures are logged and answered with false or an empty text, except that
 * LoadControllerMIDIConfigs turns a failed load into an exception.
 */
#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"
#include "basictools/strings/NumberParse.h"
#include "jucekestovalib/src/Midi/MidiConfigXml.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

// An error line located at this source line under the given qualified function name.
#define MIDI_LOG(category, function, ...)                                                           \
    KLOG_WHEN_ENABLED(category, ::Kestova::LOG_ERROR,                                               \
                      ::Kestova::LogForms::Location{::Kestova::LogForms::SourceFileName(__FILE__), __LINE__, \
                                                    function},                                      \
                      __VA_ARGS__)

namespace Kestova::JuceKestovaLib {

namespace {

constexpr const char* kReaderFunction = "Kestova::JuceKestovaLib::GetMidiConfigsFromXmlDocument";
constexpr const char* kLoadFunction = "Kestova::JuceKestovaLib::MidiConfigManager::LoadMIDIConfigs";
constexpr const char* kSaveFunction = "Kestova::JuceKestovaLib::MidiConfigManager::SaveMIDIConfigs";
constexpr const char* kExportFunction = "Kestova::JuceKestovaLib::MidiConfigManager::ExportCurrentMIDIConfigOnFile";
constexpr const char* kImportFunction = "Kestova::JuceKestovaLib::MidiConfigManager::ImportMIDIConfigFromFile";

// The position of a name is the mode number TakeoverModeOf answers, so "scale" reads as 2.
// Reordering the names changes what existing files mean.
constexpr const char* kTakeoverNames[] = {"none", "hook", "scale", "legacy_relative", "knob", "global"};

// Import appends "_1" while a name is taken and shorter than this.
constexpr std::size_t kImportSuffixLimit = 100;

const XmlAttribute* FindAttribute(const XmlNode* node, const char* name)
{
    return node->first_attribute(name);
}

std::string_view ValueOf(const XmlAttribute* attribute)
{
    // The view owns nothing, so it must not be used after the document is gone. Callers that keep
    // the text copy it into a string.
    return std::string_view(attribute->value(), attribute->value_size());
}

std::int64_t IntegerAttribute(const XmlNode* node, const char* name, std::int64_t fallback)
{
    const XmlAttribute* attribute = FindAttribute(node, name);
    // The fallback covers a missing attribute alone; one that is present goes through LenientInt
    // whatever it holds.
    return attribute != nullptr ? LenientInt(ValueOf(attribute)) : fallback;
}

double NumberAttribute(const XmlNode* node, const char* name, double fallback)
{
    const XmlAttribute* attribute = FindAttribute(node, name);
    if (attribute == nullptr)
        return fallback;
    // "nan" is no decimal number; infinities are clamped into the range later.
    const double value = LenientDouble(ValueOf(attribute));
    // This matters for "max": std::fmin ignores a NaN operand, so the caller would get 1.0 from
    // it, whereas the 0.0 answered here stays 0.0.
    return std::isnan(value) ? 0.0 : value;
}

int TakeoverModeOf(std::string_view text)
{
    for (int mode = 0; mode < 6; ++mode) {
        // The match is exact and case-sensitive. The -1 for an unknown name makes the reader drop
        // the assignment.
        if (text == kTakeoverNames[mode])
            return mode;
    }
    return -1;
}

// Exception texts (a parse error's has three lines) in one log line.
std::string OneLine(const char* text)
{
    std::string line(text);
    for (char& c : line) {
        // Each break becomes one space, so a "\r\n" pair leaves two and the length stays the same.
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return line;
}

bool IsReservedName(const std::string& name)
{
    return name == MidiConfigManager::kDefaultConfigName || name == MidiConfigManager::kEmptyConfigName;
}

bool InRange(std::int64_t value, std::int64_t low, std::int64_t high)
{
    // Both ends are included. The comparison is done in 64 bits, so a huge number from a file is
    // refused before it is narrowed to 32 bits.
    return value >= low && value <= high;
}

} // namespace

std::string FormatFixed6(double value)
{
    // The largest double has 309 digits before the point; with a sign, the point and six decimals
    // that makes 317 characters, which fit.
    char buffer[400];
    // std::to_chars ignores the locale, so 0.5 becomes "0.500000" with a point even where the
    // system writes a decimal comma.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    return error == std::errc() ? std::string(buffer, end) : std::string("0.000000");
}

// Appends to the list without clearing it or merging equal names; callers do the merging through
// StoreInList. A configuration without a name is passed over, and a bad assignment is logged and
// skipped while the rest of its configuration is still read.
void GetMidiConfigsFromXmlDocument(std::vector<MidiAssignmentConfig>& list, const XmlNode* element,
                                   const MidiConfigManager::ParamNameResolver& resolver)
{
    if (element == nullptr)
        return;
    for (xml_tools::NamedChildCursor config = xml_tools::FindFirstChildNamed(element, "midiconfig"); config;
         config.Next()) {
        const XmlAttribute* nameAttribute = FindAttribute(config.node, "name");
        if (nameAttribute == nullptr)
            continue;
        list.emplace_back();
        // This reference holds for the whole loop body, because the list does not grow again until
        // the next configuration.
        MidiAssignmentConfig& target = list.back();
        target.SetName(ValueOf(nameAttribute));

        // A first pass counts the assignments of each kind so that the tables can be reserved
        // before they are filled. It goes by the presence of attributes, so an assignment the
        // second pass rejects is counted too.
        std::size_t controllers = 0, rpns = 0, nrpns = 0;
        for (xml_tools::NamedChildCursor a = xml_tools::FindFirstChildNamed(config.node, "assignment"); a; a.Next()) {
            if (FindAttribute(a.node, "controller") != nullptr)
                ++controllers;
            else if (FindAttribute(a.node, "rpn") != nullptr)
                ++rpns;
            else if (FindAttribute(a.node, "nrpn") != nullptr)
                ++nrpns;
        }
        target.ReserveTables(controllers, rpns, nrpns);

        for (xml_tools::NamedChildCursor a = xml_tools::FindFirstChildNamed(config.node, "assignment"); a; a.Next()) {
            const XmlNode* node = a.node;
            // A missing number reads as -1, which the checks below take as "not given".
            const std::int64_t controller = IntegerAttribute(node, "controller", -1);
            const std::int64_t rpn = IntegerAttribute(node, "rpn", -1);
            const std::int64_t nrpn = IntegerAttribute(node, "nrpn", -1);
            const std::int64_t channel = IntegerAttribute(node, "channel", -1);
            const XmlAttribute* paramIdAttribute = FindAttribute(node, "paramid");
            const XmlAttribute* paramAttribute = FindAttribute(node, "param");
            // A min of -0.2 becomes 0.0 and a max of 3 becomes 1.0.
            const double min = std::fmax(NumberAttribute(node, "min", 0.0), 0.0);
            const double max = std::fmin(NumberAttribute(node, "max", 1.0), 1.0);
            // Here just the value 1 counts as true, while any non-zero "sendrpnbyaction" does: 2
            // gives false here and true there.
            const bool relative = IntegerAttribute(node, "isrelative", 0) == 1;
            const XmlAttribute* takeoverAttribute = FindAttribute(node, "takeover");
            const bool sendByAction = IntegerAttribute(node, "sendrpnbyaction", 0) != 0;

            // With neither "param" nor "paramid" this stays -1, the mark for no parameter, which
            // the range check below lets through.
            std::int64_t paramId = -1;
            if (paramIdAttribute != nullptr && paramAttribute != nullptr) {
                MIDI_LOG("midi", kReaderFunction, " Can't have both 'param' and 'paramid' attributes.");
                continue;
            }
            if (paramAttribute != nullptr) {
                // User files and imports are read with an empty resolver, and calling an empty
                // std::function would throw and abandon the whole file. Skipping here costs one
                // assignment instead.
                if (!resolver) {
                    MIDI_LOG("midi", kReaderFunction,
                             "Can't use a param name in that context. Please use paramid instead.");
                    continue;
                }
                const std::string paramName(ValueOf(paramAttribute));
                paramId = resolver(paramName);
                if (paramId == -1) {
                    MIDI_LOG("midi", kReaderFunction, "Can't load param name ", paramName);
                    continue;
                }
            } else if (paramIdAttribute != nullptr) {
                paramId = LenientInt(ValueOf(paramIdAttribute));
            }

            int takeoverMode = kTakeoverNone;
            if (takeoverAttribute != nullptr) {
                takeoverMode = TakeoverModeOf(ValueOf(takeoverAttribute));
                // An unknown name drops the assignment instead of falling back to no takeover.
                // This holds for RPN and NRPN entries too, although they do not use the mode.
                if (takeoverMode < 0) {
                    MIDI_LOG("midi", kReaderFunction, " Unknown takeover mode : ", ValueOf(takeoverAttribute));
                    continue;
                }
            }

            // When both are given, nrpn wins: rpn 5 with nrpn 7 is handled as NRPN 7.
            const bool isNRPN = nrpn >= 0;
            const std::int64_t number = isNRPN ? nrpn : rpn;
            if (number >= 0 && controller >= 0) {
                MIDI_LOG("midi", kReaderFunction, " Error : We cannot have CC and RPN/NRPN assigned to the same param");
                continue;
            }
            // Numbers out of range would make keys of other channels or none at all.
            const bool valid = InRange(channel, 0, MidiAssignmentConfig::kNbChannels - 1) &&
                               InRange(paramId, -1, std::numeric_limits<std::int32_t>::max()) &&
                               (number >= 0 ? InRange(number, 0, MidiAssignmentConfig::kNbRPNNumbers - 1)
                                            : InRange(controller, 0, MidiAssignmentConfig::kNbControllersPerChannel - 1));
            // An assignment with no controller, rpn or nrpn also ends here: number is below 0, so
            // controller is tested, and its -1 is out of range. A missing channel fails in the
            // same way.
            if (!valid) {
                MIDI_LOG("midi", kReaderFunction, " Invalid assignment skipped : controller ", controller, ", rpn ", rpn,
                         ", nrpn ", nrpn, ", channel ", channel, ", paramid ", paramId);
                continue;
            }

            // The casts lose nothing, since the check above has bounded all the values.
            const auto param = static_cast<std::int32_t>(paramId);
            const auto channel32 = static_cast<std::int32_t>(channel);
            if (number < 0) {
                const auto controller32 = static_cast<std::int32_t>(controller);
                // The assignment is made first; the three calls after it carry no parameter id and
                // address it by controller and channel.
                target.AssignController(controller32, channel32, param);
                target.StoreAssignmentRange(controller32, channel32, static_cast<float>(min), static_cast<float>(max));
                target.SetAssignmentFlag(controller32, channel32, relative);
                target.SetAssignmentTakeoverMode(controller32, channel32, takeoverMode);
            } else {
                const auto number32 = static_cast<std::int32_t>(number);
                // The parameter, the action flag and the NRPN choice go in with the assignment,
                // and the range follows under the same number, channel and NRPN choice.
                target.AssignRPNController(number32, channel32, param, sendByAction, isNRPN);
                target.StoreRPNAssignmentRange(number32, channel32, static_cast<float>(min), static_cast<float>(max),
                                               isNRPN);
            }
        }
    }
}

// Adds one "midiconfig" element under the parent, with its assignments ordered by channel and then
// by controller. Parameters are written as "paramid", so reading them back needs no name resolver.
// A configuration without controller assignments still gets its element, and its name survives a
// save and load.
void WriteMidiConfigToXml(XmlDocument& document, XmlNode* parent, const MidiAssignmentConfig& config)
{
    XmlNode* element = xml_tools::AppendChildNode(document, "midiconfig", parent);
    xml_tools::AddAttribute(document, element, "name", config.GetName());
    for (std::int32_t channel = 0; channel < MidiAssignmentConfig::kNbChannels; ++channel) {
        for (std::int32_t controller = 0; controller < MidiAssignmentConfig::kNbControllersPerChannel; ++controller) {
            const std::int32_t paramId = config.GetAssignedParamId(controller, channel);
            // Unassigned pairs are left out, which keeps the file to the controllers in use.
            if (paramId == -1)
                continue;
            XmlNode* assignment = xml_tools::AppendChildNode(document, "assignment", element);
            xml_tools::AddAttribute(document, assignment, "controller", std::to_string(controller));
            xml_tools::AddAttribute(document, assignment, "channel", std::to_string(channel));
            xml_tools::AddAttribute(document, assignment, "paramid", std::to_string(paramId));
            xml_tools::AddAttribute(document, assignment, "min",
                                    FormatFixed6(config.GetAssignmentMin(controller, channel)));
            xml_tools::AddAttribute(document, assignment, "max",
                                    FormatFixed6(config.GetAssignmentMax(controller, channel)));
            // The digits match the reader, which takes "1" and no other number as relative.
            xml_tools::AddAttribute(document, assignment, "isrelative",
                                    config.IsAssignmentFlagSet(controller, channel) ? "1" : "0");
        }
    }
}

// Merges a file into the user or the default list and then selects the configuration the file
// names as current. Exceptions end in the log and a false result.
bool MidiConfigManager::LoadMIDIConfigs(const std::string& path, bool intoDefaults, const ParamNameResolver& resolver)
{
    try {
        // The whole file is read and checked before anything is stored, so a damaged file
        // leaves the lists and the current configuration as they were.
        auto document = std::make_unique<XmlDocument>();
        std::string text;
        const XmlNode* root = xml_tools::ReadXMLFileRoot(path, *document, text, false);
        if (root == nullptr) {
            MIDI_LOG("midi", kLoadFunction, " Error on opening XML file : filename_plug_prefmidi = ", path);
            return false;
        }
        ConfigList read;
        GetMidiConfigsFromXmlDocument(read, root, resolver);
        const xml_tools::NamedChildCursor current = xml_tools::FindFirstChildNamed(root, "defaultmidiconfig");
        // The throw lands in the handler below, so the load answers false with the lists
        // unchanged. A file from ExportCurrentMIDIConfigOnFile has no such element and is refused
        // here; ImportMIDIConfigFromFile is the way to read it.
        if (!current)
            KESTOVA_THROW(std::string("Node (") + "defaultmidiconfig" + ") required not defined ");
        std::string name = xml_tools::GetRequiredAttribute(current.node, "name");

        ConfigList users = mUserConfigs;
        ConfigList defaults = mDefaultConfigs;
        for (const MidiAssignmentConfig& config : read) {
            // Configurations read into the defaults replace those of the same name. Among the
            // user's, a reserved name already in the list keeps its present content, while another
            // name is overwritten; if a file holds such a name twice, the later one stays.
            if (intoDefaults)
                StoreInList(config.GetName(), config, defaults);
            else if (!(IsReservedName(config.GetName()) && FindConfigIndex(config.GetName(), users) != -1))
                StoreInList(config.GetName(), config, users);
        }
        // The empty configuration has to exist among the user's, because DeleteConfig falls back
        // to it. This is ensured for a load into the defaults as well.
        if (FindConfigIndex(kEmptyConfigName, users) == -1) {
            MidiAssignmentConfig empty;
            empty.SetName(kEmptyConfigName);
            users.push_back(std::move(empty));
            if (name.empty())
                name = kEmptyConfigName;
        }

        // No member has been changed up to here, and swapping vectors does not throw.
        mUserConfigs.swap(users);
        mDefaultConfigs.swap(defaults);
        // Both calls look the name up in the member lists, so they have to follow the swaps.
        if (intoDefaults)
            SetDefaultConfig(name);
        else
            LoadConfig(name);
        PublishAssignments();
        return true;
    } catch (const std::exception& error) {
        MIDI_LOG("description", kLoadFunction, "[XML] Error on parse midi config file ", path, " : ",
                 OneLine(error.what()));
    } catch (...) {
        MIDI_LOG("description", kLoadFunction, "[XML] Error on parse midi config file ", path);
    }
    return false;
}

void MidiConfigManager::StartWithoutUserFile()
{
    // The checks make a second call harmless: the empty configuration is not added twice, and a
    // current configuration that has a name is kept.
    if (FindConfigIndex(kEmptyConfigName, mUserConfigs) == -1) {
        MidiAssignmentConfig empty;
        empty.SetName(kEmptyConfigName);
        mUserConfigs.push_back(std::move(empty));
    }
    if (mCurrentConfigName.empty())
        LoadConfig(kEmptyConfigName);
    PublishAssignments();
}

bool MidiConfigManager::LoadControllerMIDIConfigs(const std::string& path, const ParamNameResolver& resolver)
{
    // Unlike the other loaders this one reports failure by throwing, and true is its sole return
    // value. The cause has been logged by then.
    if (!LoadMIDIConfigs(path, true, resolver))
        KESTOVA_THROW("Failed to load controller MIDI Config on file " + path);
    return true;
}

bool MidiConfigManager::SaveMIDIConfigs(const std::string& path)
{
    try {
        auto document = std::make_unique<XmlDocument>();
        // Filling the document also stores pending edits in the user list, so a later write
        // failure leaves them there with the modified mark cleared. The cause of a false result
        // has already been logged.
        if (!FillConfigsDocument(*document))
            return false;
        // Written beside the file and renamed over it: a failed save leaves the old file whole.
        if (!xml_tools::WriteDocumentToFile(path, document.get())) {
            MIDI_LOG("midi", kSaveFunction, " Failed to save midi config pref on file ", path);
            return false;
        }
        return true;
    } catch (const std::exception& error) {
        MIDI_LOG("description", kSaveFunction, "[XML] Error on write midi config file ", path, " : ",
                 OneLine(error.what()));
    } catch (...) {
        MIDI_LOG("description", kSaveFunction, "[XML] Error on write midi config file ", path);
    }
    return false;
}

// Makes the same document as SaveMIDIConfigs, with the same storing of pending edits, but prints
// it into a string. A failure gives an empty string.
std::string MidiConfigManager::MIDIConfigsText()
{
    try {
        auto document = std::make_unique<XmlDocument>();
        std::string text;
        if (FillConfigsDocument(*document))
            xml_tools::PrintNode(text, document.get(), 0, 0);
        return text;
    } catch (const std::exception& error) {
        MIDI_LOG("description", kSaveFunction, "[XML] Error on making the midi config text : ", OneLine(error.what()));
    } catch (...) {
        MIDI_LOG("description", kSaveFunction, "[XML] Error on making the midi config text");
    }
    return {};
}

bool MidiConfigManager::FillConfigsDocument(XmlDocument& document)
{
    // The loop below writes the user list and not the working configuration, so edits must reach
    // the list first or the file would lack them. A working configuration under a reserved name is
    // not written back.
    if (!IsReservedName(mCurrentConfigName) && mWorkingConfig.IsModified())
        SaveCurrentConfig();
    XmlNode* root = xml_tools::AddDeclarationAndRoot(&document);
    if (root == nullptr) {
        MIDI_LOG("midi", kSaveFunction, " Error on opening XML document.");
        return false;
    }
    XmlNode* current = xml_tools::AppendChildNode(document, "defaultmidiconfig", root);
    // LoadMIDIConfigs reads this name to select the current configuration again, and refuses a
    // file without the element.
    xml_tools::AddAttribute(document, current, "name", mCurrentConfigName);
    for (const MidiAssignmentConfig& config : mUserConfigs)
        WriteMidiConfigToXml(document, root, config);
    return true;
}

// Writes the working configuration alone, including edits not yet saved to the user list, and
// leaves the manager's state as it was.
bool MidiConfigManager::ExportCurrentMIDIConfigOnFile(const std::string& path, const std::string& name)
{
    try {
        auto document = std::make_unique<XmlDocument>();
        XmlNode* root = xml_tools::AddDeclarationAndRoot(document.get());
        if (root == nullptr) {
            MIDI_LOG("midi", kExportFunction, " Error on opening XML document.");
            return false;
        }
        // Renaming a copy puts the export name in the file without touching the name of the
        // configuration in use.
        MidiAssignmentConfig copy = mWorkingConfig;
        copy.SetName(name);
        WriteMidiConfigToXml(*document, root, copy);
        if (!xml_tools::WriteDocumentToFile(path, document.get())) {
            MIDI_LOG("midi", kExportFunction, " Failed to save midi config pref on file ", path);
            return false;
        }
        return true;
    } catch (const std::exception& error) {
        MIDI_LOG("description", kExportFunction, "[XML] Error on write midi config file ", path, " : ",
                 OneLine(error.what()));
    } catch (...) {
        MIDI_LOG("description", kExportFunction, "[XML] Error on write midi config file ", path);
    }
    return false;
}

// Adds the configurations of a file to the user list under names that are still free, so existing
// ones are not replaced. The current configuration stays selected, which is why nothing is
// published.
bool MidiConfigManager::ImportMIDIConfigFromFile(const std::string& path)
{
    try {
        auto document = std::make_unique<XmlDocument>();
        std::string text;
        const XmlNode* root = xml_tools::ReadXMLFileRoot(path, *document, text, false);
        if (root == nullptr) {
            MIDI_LOG("midi", kImportFunction, " Error on opening XML file : filename_plug_prefmidi = ", path);
            return false;
        }
        ConfigList read;
        // With no resolver, assignments that give a parameter by name are skipped and logged.
        GetMidiConfigsFromXmlDocument(read, root, ParamNameResolver());
        ConfigList users = mUserConfigs;
        for (const MidiAssignmentConfig& config : read) {
            std::string name = config.GetName();
            // Names are checked against the list being built, so two configurations called "Lead"
            // in one file become "Lead" and "Lead_1". If both are taken, the next becomes
            // "Lead_1_1".
            while (FindConfigIndex(name, users) != -1 && name.size() < kImportSuffixLimit)
                name += "_1";
            // Cutting can turn a free name into one that is taken, so the check below has to come
            // after it.
            name = CutUtf8(name, MidiAssignmentConfig::kMaxNameBytes);
            // A long name still taken gets a numbered suffix instead of replacing the user's
            // configuration of that name.
            if (FindConfigIndex(name, users) != -1) {
                // The base stays the same while the number grows, giving base_2, base_3 and so on.
                // Each candidate is new and the list is finite, so a free one is reached.
                const std::string base = CutUtf8(name, kImportSuffixLimit);
                for (std::uint32_t n = 2; FindConfigIndex(name, users) != -1; ++n)
                    name = base + "_" + std::to_string(n);
            }
            StoreInList(name, config, users);
        }
        mUserConfigs.swap(users);
        return true;
    } catch (const std::exception& error) {
        MIDI_LOG("description", kImportFunction, "[XML] Error on parse midi config file ", path, " : ",
                 OneLine(error.what()));
    } catch (...) {
        MIDI_LOG("description", kImportFunction, "[XML] Error on parse midi config file ", path);
    }
    return false;
}

} // namespace Kestova::JuceKestovaLib
