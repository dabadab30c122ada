// zeph-gui-view: builds a GUI XML file into an editor, the way the plug-in builds its own, and
// writes what it draws as a PNG, so that every screen can be looked at without a host. The
// parameters come from an instrument description XML (the plug-in's by default, through the
// tools/gui-view wrapper) or from nothing (numbers only). Prints the builder's errors and exits
// with status 1 when the build fails. Needs a display: the wrapper runs it under Xvfb.

#include "basictools/log/Log.h"
#include "basictools/resources/Resources.h"
#include "basictools/xml/XMLReader.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/StandaloneUIBuilder.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "wrapperlib/src/KestovaProcessor/ContentLoader.h"
#include "wrapperlib/src/Macros/views/MacroContentPanel.h"
#include "wrapperlib/src/Macros/views/ParamSelector.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "zeph/src/controller/ZephUIBuilder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace Kestova;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;

constexpr const char* kUsage =
    "usage: zeph-gui-view GUI.xml [options]\n"
    "  --out FILE.png        where the picture goes (default: GUI file name with .png, in the current folder)\n"
    "  --resolution NAME     the declared size to draw (\"100%\", \"150%\" ...); default: the size parameter's\n"
    "  --all-resolutions     one picture per declared size: FILE-100%.png ...\n"
    "  --params FILE.xml     the instrument description whose parameters the widgets bind to\n"
    "  --part-of FILE.xml    the description whose processors a part's description (one that names no\n"
    "                        processor of its own) plays on; default: the built bundle's, beside this program\n"
    "  --resources DIR       another folder to find included GUI XML files and images in (repeatable)\n"
    "  --slot N              build as the editor of slot N (default 0)\n"
    "  --strict              an unknown parameter name is an error, as in the plug-in\n"
    "  --list                print every built component with its bounds\n"
    "  --bindings            print every parameter each built widget binds, with the widget's label (the text\n"
    "                        of the label named after it, else its own text), after the --set changes\n"
    "  --log-conf FILE       a log.conf whose categories the run logs to the console\n"
    "  --set NAME=VALUE      after the build, sets a parameter as the host would (a normalised number, or the\n"
    "                        text of a data parameter, such as a sample path); repeatable. The screen is\n"
    "                        then left to settle (loads, animations) before it is drawn\n";

struct Options
{
    std::string gui;
    std::string out;
    std::string resolution;
    bool allResolutions = false;
    std::string params;
    std::string partOf;
    std::vector<std::string> resources;
    int slot = 0;
    bool strict = false;
    bool list = false;
    bool bindings = false;
    std::string logConf;
    std::vector<std::string> sets;
};

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&](std::string& target) {
            if (i + 1 >= argc)
                return false;
            target = argv[++i];
            return true;
        };
        if (arg == "--out") {
            if (!value(options.out))
                return false;
        } else if (arg == "--resolution") {
            if (!value(options.resolution))
                return false;
        } else if (arg == "--all-resolutions") {
            options.allResolutions = true;
        } else if (arg == "--part-of") {
            if (!value(options.partOf))
                return false;
        } else if (arg == "--params") {
            if (!value(options.params))
                return false;
        } else if (arg == "--resources") {
            std::string folder;
            if (!value(folder))
                return false;
            options.resources.push_back(folder);
        } else if (arg == "--slot") {
            std::string slot;
            if (!value(slot))
                return false;
            options.slot = std::atoi(slot.c_str());
        } else if (arg == "--strict") {
            options.strict = true;
        } else if (arg == "--log-conf") {
            if (!value(options.logConf))
                return false;
        } else if (arg == "--set") {
            std::string set;
            if (!value(set) || set.find('=') == std::string::npos)
                return false;
            options.sets.push_back(set);
        } else if (arg == "--list") {
            options.list = true;
        } else if (arg == "--bindings") {
            options.bindings = true;
        } else if (arg == "--help" || arg == "-h") {
            return false;
        } else if (!arg.empty() && arg[0] != '-' && options.gui.empty()) {
            options.gui = arg;
        } else {
            std::cerr << "zeph-gui-view: unknown option " << arg << "\n";
            return false;
        }
    }
    return !options.gui.empty();
}

// False for a description without a "processor" element (a part's, played on the processors of
// the instrument that holds it) and for a file that does not read.
bool NamesAProcessor(const std::string& path)
{
    try {
        const XMLReader reader(path);
        return reader.IsLoaded() && reader.RootNode()->first_node("processor") != nullptr;
    } catch (const std::exception&) {
        return true; // the loader reports what is wrong with it
    }
}

// The built bundle's description, found from this program's place (build/tools/).
std::string DefaultPartOf()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return (self.parent_path().parent_path() / "zeph_vst3.vst3" / "Contents" / "resources" / "zeph_vst3.xml").string();
}

// Every parameter of the description, by name, with its items and default value. A part's
// description is read after the one it is part of, as the plug-in reads its parts.
bool LoadParameters(const std::string& path, const std::string& partOf, ParameterTable& table)
{
    std::uint32_t index = 0;
    if (!NamesAProcessor(path)) {
        const std::string host = partOf.empty() ? DefaultPartOf() : partOf;
        if (host.empty() || !std::filesystem::exists(host)) {
            std::cerr << "zeph-gui-view: " << path << " names no processor of its own and the description it is "
                      << "part of was not found (--part-of)\n";
            return false;
        }
        WrapperLib::ContentLoader hostLoader(0, {}, false);
        if (hostLoader.Load(host, nullptr) != 1) {
            std::cerr << "zeph-gui-view: cannot read " << host << ", which " << path << " is part of\n";
            return false;
        }
        std::cout << "part of\t" << host << "\n";
        index = 1;
    }
    WrapperLib::ContentLoader loader(index, {}, false);
    if (loader.Load(path, nullptr) != 1)
        return false;
    const WrapperLib::InstrumentParamDesc* set =
        WrapperLib::InstrumentParamDescArray::GetInstance()->At(index);
    if (set == nullptr)
        return false;
    const auto add = [&](std::uint32_t id) {
        const WrapperLib::ParamDescriptor& descriptor = set->GetDescriptor(id);
        if (descriptor.mDefaultValue.HoldsData()) {
            ParameterTable::Parameter data{descriptor.mName, {}, 0.0f, 0.0f};
            const std::uint8_t* bytes = descriptor.mDefaultValue.GetDataBytes();
            data.mData.assign(bytes, bytes + descriptor.mDefaultValue.GetByteCount());
            data.mDataSize = data.mData.size();
            data.mVariableData = data.mData.empty();
            table.Add(id, std::move(data));
            return;
        }
        const float value = descriptor.mDefaultValue.GetFloat();
        ParameterTable::Parameter parameter{descriptor.mName, descriptor.GetItemTexts(), value, value};
        // A parameter in plain units (Hz, dB ...) tells its range, as the plug-in's does.
        if (descriptor.mValueMapping.minimum != 0.0f || descriptor.mValueMapping.maximum != 1.0f)
            parameter.mRange = descriptor.mValueMapping;
        table.Add(id, std::move(parameter));
    };
    for (std::uint32_t i = 0; i < set->GetVstParamCount(); ++i)
        add(i);
    for (std::uint32_t i = 0; i < set->GetInternalParamCount(); ++i)
        add(0x80000000u | i);
    return true;
}

// The plug-in's builder knows the product's own widgets too.
class ProductViewBuilder : public StandaloneUIBuilder
{
public:
    using StandaloneUIBuilder::StandaloneUIBuilder;

protected:
    std::unique_ptr<SmartComponent> CreateCustomComponent(XmlNode* element, const std::string& name) override
    {
        // The controller's macro widgets, shown without a mapping manager (nothing to drive).
        const std::string elementName(element->name(), element->name_size());
        if (elementName == "param-selector")
            return std::make_unique<WrapperLib::ParamSelector>(
                name, nullptr, WrapperLib::ParamSelector::ReadAttributes(element, name, GetContext()));
        if (elementName == "macro-content-panel")
            return std::make_unique<WrapperLib::MacroContentPanel>(name, nullptr);
        return Zeph::CreateProductWidget(element, name, GetContext());
    }
    std::unique_ptr<ISmartComponentListener> CreateCustomAction(XmlNode* element, const std::string& name) override
    {
        return Zeph::CreateProductAction(element, name, *this);
    }
};

void ListComponents(const UIBuilder& builder)
{
    for (const auto& [name, component] : builder.GetContext().mComponents) {
        if (component == nullptr)
            continue;
        const juce::Rectangle<int> b = component->getBounds();
        std::cout << "component\t" << name << "\t" << b.getX() << "\t" << b.getY() << "\t" << b.getWidth() << "\t"
                  << b.getHeight() << "\n";
    }
}

// One line per parameter a widget binds ("binding"): the widget, the entry's index (0: the parameter the widget
// shows; others: those it draws beside it), the parameter's name and display name, the widget's
// label (the label named after it, or a switch's caption), and "shown" or "hidden" (the widget and
// every parent visible, or not).
void ListBindings(const UIBuilder& builder)
{
    const auto& components = builder.GetContext().mComponents;
    for (const auto& [name, component] : components) {
        auto* view = dynamic_cast<IViewControlled*>(component);
        if (component == nullptr || view == nullptr)
            continue;
        // A switch carries its caption; other widgets' own text is their value.
        std::string label = dynamic_cast<JuceKestovaLib::Button*>(component) != nullptr ? component->GetText() : "";
        const auto labelled = components.find(name + " Label");
        if (labelled != components.end() && labelled->second != nullptr)
            label = labelled->second->GetText();
        bool showing = true;
        for (const juce::Component* c = component; c != nullptr; c = c->getParentComponent())
            showing = showing && c->isVisible();
        const std::vector<ViewControlledEntry>& entries = view->GetEntries();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const ViewControlledEntry& entry = entries[i];
            if (entry.mController == nullptr)
                continue;
            std::cout << "binding\t" << name << "\t" << i << "\t" << entry.mController->GetName() << "\t"
                      << entry.mController->GetDisplayName() << "\t" << label << "\t" << (showing ? "shown" : "hidden")
                      << "\n";
        }
    }
}

bool WritePicture(SmartComponent& root, const std::string& path)
{
    const juce::Image image = root.createComponentSnapshot(root.getLocalBounds(), true, 1.0f);
    juce::File file(juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(path.c_str())));
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat png;
    if (!stream.openedOk() || !png.writeImageToStream(image, stream)) {
        std::cerr << "zeph-gui-view: cannot write " << path << "\n";
        return false;
    }
    std::cout << "wrote\t" << file.getFullPathName() << "\t" << image.getWidth() << "x" << image.getHeight() << "\n";
    return true;
}

int Run(const Options& options)
{
    if (!options.logConf.empty())
        CLog::GetInstance()->Init(options.logConf, "");
    ParameterTable parameters;
    if (!options.params.empty()) {
        if (!LoadParameters(options.params, options.partOf, parameters)) {
            std::cerr << "zeph-gui-view: cannot read the parameters of " << options.params << "\n";
            return 2;
        }
        std::cout << "parameters\t" << parameters.Size() << "\t" << options.params << "\n";
    }
    for (auto it = options.resources.rbegin(); it != options.resources.rend(); ++it)
        Resources::GetInstance()->AddNewResourcesPath(std::filesystem::absolute(*it).string());

    SmartComponent root("View Component");
    ProductViewBuilder builder(parameters, &root, options.slot);
    if (options.strict)
        builder.SetBuildFlags(UIBuilder::kFlagStrictParamLookup);
    const std::string gui = std::filesystem::absolute(options.gui).string();
    const bool built = builder.BuildUI(gui, "", true);
    if (!built) {
        std::cout << "error\t" << builder.GetLastError() << "\n";
        // A fixture page (a part's, a library widget's) binds parameters the product lacks.
        if (builder.GetLastError().find("Missing parameters for component") != std::string::npos)
            std::cout << "hint\tthe screen binds parameters that "
                      << (options.params.empty() ? std::string("no description") : options.params)
                      << " does not hold: name its own description with --params\n";
        if (root.getWidth() <= 0 || root.getHeight() <= 0)
            return 1;
    } else {
        std::cout << "built\t" << builder.GetContext().mComponents.size() << " components\n";
    }

    for (const std::string& set : options.sets) {
        const std::string name = set.substr(0, set.find('='));
        const std::string text = set.substr(set.find('=') + 1);
        const std::uint32_t id = parameters.FindId(name);
        const ParameterTable::Parameter* p = parameters.Find(id);
        if (p == nullptr) {
            std::cout << "error\tno parameter " << name << "\n";
            return 1;
        }
        if (p->IsData())
            parameters.SetDataFromOutside(id, text);
        else
            parameters.SetFromOutside(id, static_cast<float>(std::atof(text.c_str())));
    }
    // Widgets read files and animate on the message loop's timers.
    if (!options.sets.empty())
        juce::MessageManager::getInstance()->runDispatchLoopUntil(800);

    if (options.bindings)
        ListBindings(builder);

    const std::vector<Resolution> rows = builder.GetResolutions();
    std::string out = options.out;
    if (out.empty())
        out = std::filesystem::path(options.gui).stem().string() + ".png";
    if (options.allResolutions && !rows.empty()) {
        const std::filesystem::path base(out);
        for (const Resolution& row : rows) {
            builder.SetResolution(row.mName);
            const std::string name = (base.parent_path() / (base.stem().string() + "-" + row.mName + ".png")).string();
            if (!WritePicture(root, name))
                return 2;
        }
    } else {
        if (!options.resolution.empty())
            builder.SetResolution(options.resolution);
        else if (!rows.empty())
            builder.SelectResolutionFromSizeParameter();
        if (!rows.empty())
            std::cout << "resolution\t" << builder.GetCurrentResolution() << "\tscale " << builder.GetScale() << "\n";
        if (options.list)
            ListComponents(builder);
        if (!WritePicture(root, out))
            return 2;
    }
    return built ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::cerr << kUsage;
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI gui;
    int status = 2;
    try {
        status = Run(options);
    } catch (const std::exception& error) {
        // A resolution whose name or image set is not a number ("90%") fails when it is chosen.
        std::cout << "error\t" << error.what() << "\n";
    }
    juce::DeletedAtShutdown::deleteAll();
    return status;
}
