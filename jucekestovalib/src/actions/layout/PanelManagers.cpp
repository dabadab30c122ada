/*
 * Creates two kinds of action from XML, each swapping editor panels as parameters change. Create
 * resolves the components under the root and throws on a wrong parameter count or an unknown name.
 * onGuiLoaded then feeds parameter ids to UpdateViewFromModel to set the first view, and later
 * parameter changes take that same path. An entry's position in the parameter list gives its role,
 * entry 0 being the selector. Components are held as plain pointers, and nothing here deletes
 * them.
 */
#include "jucekestovalib/src/actions/layout/PanelManagers.h"

#include "basictools/Exception.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

namespace Kestova::JuceKestovaLib::Actions {

using namespace DeclarativeUI;

namespace {

// A null root gives null, so callers report it in the same way as a name that is not there.
SmartComponent* Find(SmartComponent* root, const std::string& name)
{
    if (root == nullptr)
        return nullptr;
    if (root->getName().toStdString() == name)
        return root;
    return root->GetChild(name, true);
}

std::string NameOf(XmlNode* child, const char* attribute, const std::string& owner, const char* what)
{
    const std::optional<std::string> name = RawAttribute(child, attribute);
    if (!name)
        KESTOVA_THROW(std::string(what) + " " + owner + ": a " + xml_tools::NodeName(child) + " child needs its \"" + attribute +
                      "\" attribute.");
    return *name;
}

} // namespace

// ---- Envelope and segment-editor panel managers --------------------------------------------------

std::unique_ptr<EnvelopePanelManager> EnvelopePanelManager::Create(XmlNode* node, const std::string& name,
                                                                   BuilderContext& context, SmartComponent* root,
                                                                   bool mseg)
{
    const std::vector<std::uint32_t> ids = ParameterList(node, name, context);
    const std::optional<std::string> count = RawAttribute(node, mseg ? "nb-envs" : "nb-env");
    const std::int32_t envelopes = count ? LeadingInt(*count) : 0;
    // The list holds the selector first and then one parameter per envelope, so a count of 3 needs
    // 4 ids and a missing count needs exactly 1. The sum is done in 64 bits because adding 1 to
    // the largest 32-bit count would overflow.
    if (envelopes < 0 || static_cast<std::int64_t>(ids.size()) != static_cast<std::int64_t>(envelopes) + 1)
        KESTOVA_THROW("[Envelope Panel Manager] Wrong number of parameters, expected : " +
                      std::to_string(static_cast<std::int64_t>(envelopes) + 1) +
                      ", actual : " + std::to_string(ids.size()));
    auto manager = std::make_unique<EnvelopePanelManager>(name, context.mGenerator, ids, envelopes, mseg);
    const std::string prefix = mseg ? "[Mseg Panel Manager] Component " : "[Env Panel Manager] Component ";
    for (XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        const std::string element = xml_tools::NodeName(child);
        const bool panel = element == "panel";
        if (!panel && !(mseg && element == "presets"))
            continue;
        const std::string component = NameOf(child, "name", name, "[Envelope Panel Manager]");
        SmartComponent* found = Find(root, component);
        if (found == nullptr)
            KESTOVA_THROW(prefix + component + " does not exist.");
        if (panel) {
            // Only the upper limit is enforced at this point. With too few panels the manager is
            // still built, but ShowPanel then returns without touching any.
            if (manager->mPanels.size() >= (mseg ? 2u : 3u))
                KESTOVA_THROW(mseg ? "[Envelope Panel Manager] Trying to have more than 2 panels."
                                   : "[Envelope Panel Manager] Trying to have more than 3 panels.");
            // XML order matters: the position in this list is the panel number that ShowPanel
            // compares with.
            manager->mPanels.push_back(found);
        } else {
            if (manager->mPresets.size() >= 2)
                KESTOVA_THROW("[Envelope Panel Manager] Trying to have more than 2 presets.");
            manager->mPresets.push_back(found);
        }
    }
    return manager;
}

EnvelopePanelManager::EnvelopePanelManager(const std::string& name, IParameterControllerGenerator* generator,
                                           const std::vector<std::uint32_t>& ids, std::int32_t envelopes, bool mseg)
    : ActionBinding(generator, ids), ISmartComponentListener(name), mEnvelopes(envelopes), mMseg(mseg)
{
}

void EnvelopePanelManager::onGuiLoaded()
{
    // Passing the selector's id takes the branch that sets the selected envelope and also reads
    // that envelope's own parameter, so one call settles the whole view.
    if (EntryCount() > 0)
        UpdateViewFromModel(static_cast<std::int32_t>(GetEntries()[0].mParamId));
}

// Finds the entry for the id and works out which parameter decides the panel. With ids 10, 11, 12,
// 13 and three envelopes, a selector value of 2 stores envelope 1 and reads entry 2, id 12. A
// later change of id 12 is found at k = 2, matches envelope 1 and updates the panel, while a
// change of id 11 is ignored. Unknown ids do nothing.
void EnvelopePanelManager::UpdateViewFromModel(std::int32_t paramId)
{
    const auto& entries = GetEntries();
    std::size_t k = 0;
    while (k < entries.size() && entries[k].mParamId != static_cast<std::uint32_t>(paramId))
        ++k;
    if (k == entries.size())
        return;
    IParameterController* source = nullptr;
    if (k == 0) {
        IParameterController* selector = EntryController(0);
        if (selector == nullptr)
            return;
        const std::int32_t s = selector->GetDiscreteValue();
        mSelectedEnvelope = s - 1;
        // A selector with more items than envelopes has no source for its last ones.
        source = EntryController(static_cast<std::size_t>(s));
    } else {
        // A change to an envelope that is not selected can be dropped, since the selector branch
        // reads the value afresh when that envelope is chosen.
        if (static_cast<std::int64_t>(k) > mEnvelopes || static_cast<std::int32_t>(k) - 1 != mSelectedEnvelope)
            return;
        source = EntryController(k);
    }
    if (source == nullptr)
        return;
    if (mMseg)
        ShowPanel(source->GetValue() > 0.0f ? 1 : 0);
    else
        ShowPanel(source->GetDiscreteValue());
}

void EnvelopePanelManager::ShowPanel(std::int32_t panel)
{
    const std::size_t expected = mMseg ? 2 : 3;
    // The loop below indexes mPanels up to the expected count, so any other size must stop here.
    if (mPanels.size() != expected)
        return;
    for (std::size_t i = 0; i < expected; ++i) {
        // A number that matches no panel, such as 3 with three panels, turns them all off and is
        // still stored as the shown one.
        const int on = static_cast<std::int32_t>(i) == panel ? 1 : 0;
        mPanels[i]->ShowIfPositive(on);
        if (mMseg && i < mPresets.size())
            mPresets[i]->ShowIfPositive(on);
    }
    mShownPanel = panel;
}

// ---- Envelope tabbed group -----------------------------------------------------------------------

std::unique_ptr<EnvelopeTabbedGroup> EnvelopeTabbedGroup::Create(XmlNode* node, const std::string& name,
                                                                 BuilderContext& context, SmartComponent* root)
{
    const std::vector<std::uint32_t> ids = ParameterList(node, name, context);
    const std::optional<std::string> syncedText = RawAttribute(node, "synced-param");
    // Without the attribute the group takes the synced form, which needs two ids: the page
    // selector, then the sync parameter.
    const bool synced = !syncedText || xml_tools::ParseBool(*syncedText, "synced-param", xml_tools::NodeName(node));
    const std::size_t expected = synced ? 2 : 1;
    if (ids.size() != expected)
        KESTOVA_THROW("[Envelope tabbed group] Wrong number of parameters, expected : " + std::to_string(expected) +
                      ", actual : " + std::to_string(ids.size()));
    auto group = std::make_unique<EnvelopeTabbedGroup>(name, context.mGenerator, ids, synced);
    for (XmlNode* child = node->first_node("envelope"); child != nullptr; child = child->next_sibling("envelope")) {
        const std::optional<std::string> component = ConstAttribute(child, "component", context);
        if (!component)
            KESTOVA_THROW("[EnvTabbedGroup] " + name + ": an envelope child needs its \"component\" attribute.");
        SmartComponent* found = Find(root, *component);
        if (found == nullptr)
            KESTOVA_THROW("[EnvTabbedGroup] Component " + *component + " does not exist.");
        // Children after the fourth are not kept, yet their component must still exist or the
        // lookup above throws.
        if (group->mPages.size() < 4)
            group->mPages.push_back(found);
    }
    return group;
}

EnvelopeTabbedGroup::EnvelopeTabbedGroup(const std::string& name, IParameterControllerGenerator* generator,
                                         const std::vector<std::uint32_t>& ids, bool synced)
    : ActionBinding(generator, ids), ISmartComponentListener(name), mSynced(synced)
{
}

void EnvelopeTabbedGroup::onGuiLoaded()
{
    // The sync parameter goes first so that mSyncOn is already right when the selector has to
    // choose between pages 2 and 3. In the other order the third choice would first be shown with
    // the default sync state.
    if (mSynced && EntryCount() > 1)
        UpdateViewFromModel(static_cast<std::int32_t>(GetEntries()[1].mParamId));
    if (EntryCount() > 0)
        UpdateViewFromModel(static_cast<std::int32_t>(GetEntries()[0].mParamId));
}

void EnvelopeTabbedGroup::ShowSyncedPage()
{
    // Fewer pages than the form needs: only those that are there are shown or hidden.
    if (mPages.size() > 2)
        mPages[2]->ShowIfPositive(mSyncOn ? 0 : 1);
    if (mPages.size() > 3)
        mPages[3]->ShowIfPositive(mSyncOn ? 1 : 0);
}

void EnvelopeTabbedGroup::UpdateViewFromModel(std::int32_t paramId)
{
    const auto id = static_cast<std::uint32_t>(paramId);
    if (EntryCount() > 0 && id == GetEntries()[0].mParamId) {
        IParameterController* selector = EntryController(0);
        if (selector == nullptr)
            return;
        const std::int32_t n = selector->GetDiscreteValue();
        // In the synced form choice 2 stands for two pages: with sync on it shows page 3,
        // otherwise page 2.
        if (mSynced && n == 2) {
            for (std::size_t i = 0; i < 2 && i < mPages.size(); ++i)
                mPages[i]->Hide({});
            ShowSyncedPage();
            mShownPage = mSyncOn ? 3 : 2;
            return;
        }
        // The unsigned cast turns negative values into huge ones, so one test rejects both ends.
        // Without it a value of 3 would select the sync page directly.
        if (mSynced && static_cast<std::uint32_t>(n) > 2)
            return;
        // The synced form covers four pages so that choosing 0 or 1 also hides both sync pages.
        // The plain form leaves a fourth page untouched.
        const std::size_t pages = mSynced ? 4 : 3;
        for (std::size_t i = 0; i < pages && i < mPages.size(); ++i)
            mPages[i]->ShowIfPositive(static_cast<std::int32_t>(i) == n ? 1 : 0);
        mShownPage = n;
        return;
    }
    if (mSynced && EntryCount() > 1 && id == GetEntries()[1].mParamId) {
        IParameterController* sync = EntryController(1);
        if (sync == nullptr)
            return;
        mSyncOn = sync->GetValue() >= 0.5f;
        // While page 0 or 1 is showing, only the flag is stored; the selector branch uses it once
        // choice 2 is made.
        if (mShownPage >= 2)
            ShowSyncedPage();
    }
}

} // namespace Kestova::JuceKestovaLib::Actions
