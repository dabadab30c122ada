/*
 * Maps element names to the functions that build them, with separate tables for exact names (by
 * hash), name families, shared components and actions. The shared instance is filled once by the
 * libraries' registration functions and handed out as const, so its users can only look things up.
 * For exact names and shared components the first registration wins, and families and actions keep
 * registration order, which makes the order of the registration calls part of the behaviour.
 */
#include "jucekestovalib/src/DeclarativeUI/WidgetFactory.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/ElementHash.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

const WidgetFactory& WidgetFactory::Standard()
{
    // The language runs a local static's initialiser once, even when several threads arrive
    // together. A registration function must not call Standard() itself, because re-entering the
    // initialisation is undefined behaviour.
    static const WidgetFactory standard = [] {
        WidgetFactory factory;
        RegisterSmallComponentCreators(factory);
        RegisterGraphicsCreators(factory);
        RegisterWidgetSetCreators(factory);
        RegisterEditorCreators(factory);
        RegisterInstrumentCreators(factory);
        RegisterSliderCreators(factory);
        RegisterDialogCreators(factory);
        RegisterActionCreators(factory);
        RegisterLayoutActionCreators(factory);
        RegisterPresetBrowserViewCreators(factory);
        RegisterProjectViewCreators(factory);
        RegisterMidiViewCreators(factory);
        RegisterSoundStoreViewCreators(factory);
        RegisterSampleBrowserCreators(factory);
        RegisterTutorialCreators(factory);
        return factory;
    }();
    return standard;
}

bool WidgetFactory::Register(std::string_view elementName, WidgetCreator creator)
{
    // Only the hash is stored, so two different names with equal hashes collide and the second is
    // refused like a duplicate.
    return RegisterHash(ElementNameHash(elementName), creator, elementName);
}

bool WidgetFactory::RegisterHash(std::uint64_t elementHash, WidgetCreator creator, std::string_view description)
{
    if (creator == nullptr) {
        CLog::LogMessage("gui", LOG_ERROR, "widget factory: no creator given for ", std::string(description));
        return false;
    }
    // emplace leaves an existing entry untouched and reports that through its bool, so one lookup
    // both tests and inserts.
    if (!mCreators.emplace(elementHash, creator).second) {
        CLog::LogMessage("gui", LOG_ERROR, "widget factory: ", std::string(description),
                         " is registered already; the first creator stays");
        return false;
    }
    return true;
}

void WidgetFactory::RegisterFamily(WidgetFamilyMatch match, WidgetCreator creator)
{
    if (match == nullptr || creator == nullptr) {
        CLog::LogMessage("gui", LOG_ERROR, "widget factory: a family without its test or creator is not registered");
        return;
    }
    mFamilies.emplace_back(match, creator);
}

WidgetCreator WidgetFactory::FindFamily(const std::string& elementName) const
{
    for (const auto& [match, creator] : mFamilies) {
        if (match(elementName))
            return creator;
    }
    return nullptr;
}

void WidgetFactory::RegisterShared(std::string_view elementName, SharedBindingCreator creator)
{
    // A null creator or a repeated name is dropped without a log line, unlike in RegisterHash.
    if (creator != nullptr && FindShared(elementName) == nullptr)
        mShared.emplace_back(std::string(elementName), creator);
}

void WidgetFactory::RegisterActions(ActionCreator creator)
{
    if (creator != nullptr)
        mActionCreators.push_back(creator);
}

SharedBindingCreator WidgetFactory::FindShared(std::string_view elementName) const
{
    for (const auto& [name, creator] : mShared) {
        if (name == elementName)
            return creator;
    }
    return nullptr;
}

WidgetCreator WidgetFactory::Find(std::uint64_t elementHash) const
{
    const auto found = mCreators.find(elementHash);
    return found != mCreators.end() ? found->second : nullptr;
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
