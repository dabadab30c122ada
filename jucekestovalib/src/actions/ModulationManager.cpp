/*
 * Ties source buttons and destination widgets to blocks of parameters laid out as a matrix of
 * sources by destinations. Create reads the XML into records, builds the manager, then adds the
 * group relays, which search those records. Showing a source points the destination widgets at
 * that source's cells; showing a destination does the reverse for the source widgets.
 * UpdateViewFromModel, the mouse callbacks and two timers decide what is shown, sharing the
 * current and hovered indexes, where -1 means none. The selection parameters and the FocusedSrc
 * and HoveredDest signals count from 1 instead, with 0 for none.
 */
#include "jucekestovalib/src/actions/ModulationManager.h"

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/DeclarativeUI/XmlTemplating.h"
#include "jucekestovalib/src/widgets/ButtonControlled.h"
#include "jucekestovalib/src/widgets/sliders/ModulationManagerDest.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

namespace Kestova::JuceKestovaLib::Actions {

using namespace DeclarativeUI;

// The position of a title is its Named value: Create stores the id at the position where it finds
// the title, and the constructor reads it back with kFirstAmount, kCurrentSource and so on. This
// list and the enumeration must keep the same order.
const std::array<const char*, ModulationManager::kNamedCount> ModulationManager::kNamedParams = {
    "first-amount", "current-mod-src", "current-mod-dest", "first-activated", "first-dest-assigned",
    "first-sidechain", "first-sidechain-amount"};

namespace {

// Separate ids let the source and destination sides wait independently; restarting one leaves the
// other's countdown alone.
constexpr int kSourceTimer = 0;
constexpr int kDestinationTimer = 1;
// Hover changes are applied after this pause. Moving from one source button to the next within 50
// ms gives an exit and an enter that restart the same timer, so a single update runs, for the
// button entered last.
constexpr int kHoverDelayMs = 50;

// Empty pieces are dropped, so doubled or trailing separators do not matter: "a;;b;" gives a and
// b. Spaces are kept as part of a piece.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::stringstream stream(text);
    for (std::string piece; std::getline(stream, piece, separator);)
        if (!piece.empty())
            pieces.push_back(piece);
    return pieces;
}

// Returns null for an unknown name, and the callers turn that into their own error text. The
// lookup runs while the manager is being built, so a component has to be in mComponents by then.
SmartComponent* FindComponent(const BuilderContext& context, const std::string& name)
{
    const auto found = context.mComponents.find(name);
    return found == context.mComponents.end() ? nullptr : found->second;
}

// Every occurrence of the attribute, constants applied, in document order.
std::vector<std::string> Occurrences(const XmlNode* node, const char* name, const BuilderContext& context)
{
    std::vector<std::string> values;
    // The same attribute may be repeated on one element; passing the name to next_attribute skips
    // the others in between.
    for (const XmlAttribute* a = node->first_attribute(name); a != nullptr; a = a->next_attribute(name))
        values.push_back(ReplaceAliases(AttributeText(a), context.mStringConstants));
    return values;
}

// A cast across to another interface of the same object: null when the component does not
// implement it, and also when the component itself is null.
IViewControlled* ViewOf(SmartComponent* component) { return dynamic_cast<IViewControlled*>(component); }

// A required attribute with the constants applied; absent: "<context>: Attribute (<name>) required
// not defined" (no prefix for an empty context).
std::string Required(const XmlNode* node, const char* name, const std::string& owner, const BuilderContext& context)
{
    const XmlAttribute* a = node->first_attribute(name);
    if (a == nullptr)
        KESTOVA_THROW((owner.empty() ? std::string() : owner + ": ") + "Attribute (" + name + ") required not defined");
    return ReplaceAliases(AttributeText(a), context.mStringConstants);
}

} // namespace

// Works in three stages: bind the named parameters, read attributes and children into a
// ModulationManagerAttributes, then construct the manager and add its relays. Errors are thrown,
// so the caller never receives a partly built manager.
std::unique_ptr<ModulationManager> ModulationManager::Create(XmlNode* node, const std::string& name,
                                                             BuilderContext& context)
{
    ParametersAttributes record = GetParametersAttributes(node, name, context, "param");
    std::array<std::int32_t, kNamedCount> named;
    // -1 marks a role with no parameter. Five of the seven roles are optional, and later code
    // tests for this mark before using them.
    named.fill(-1);
    std::size_t boundCount = 0;
    for (std::size_t i = 0; i < record.mIds.size(); ++i) {
        // A missing title becomes an empty one, which matches no known name and is rejected just
        // below.
        const std::string title = i < record.mTitles.size() ? record.mTitles[i] : std::string();
        const auto found = std::find(kNamedParams.begin(), kNamedParams.end(), title);
        if (found == kNamedParams.end())
            KESTOVA_THROW(std::string("IViewControlledWithParamList") + " : unsupported parameter " + title);
        // A title given twice keeps the id that came last.
        named[static_cast<std::size_t>(found - kNamedParams.begin())] = static_cast<std::int32_t>(record.mIds[i]);
        ++boundCount;
    }

    ModulationManagerAttributes attributes;
    const XmlNode* style = GetStyleNode(node->first_attribute("predefined-style"), context.mStyles,
                                        context.mStringConstants);
    // Returns whether the attribute was given. The unset colour doubles as the mark for "not
    // given", so a document asking for exactly that colour is refused instead of being taken as
    // silence.
    const auto colour = [&](const char* attribute, juce::Colour& field) -> bool {
        const XmlAttribute* a = FindAttribute(attribute, node, style);
        if (a == nullptr)
            return false;
        field = KColour::GetColourFromAttribute(a, context);
        if (field == UnsetColour())
            throw CException(std::string("Cannot use transparentwhite colour for attribute ") + attribute +
                                 " on component " + name + "as it is the default value",
                             "Kestova::JuceKestovaLib::ModulationManager::Create", __LINE__);
        return true;
    };
    colour("src-color-assigned", attributes.mAssignedColour);
    const bool defaultGiven = colour("src-color-default", attributes.mUnassignedColour);
    // One of the two colours is enough to turn button colouring on; ColourSource then uses both
    // fields, the omitted one at its default.
    attributes.mUseColours = defaultGiven || attributes.mAssignedColour != UnsetColour();
    const auto flag = [&](const char* attribute, bool& field) {
        if (const XmlAttribute* a = FindAttribute(attribute, node, style))
            field = xml_tools::GetBoolAttribute(a, name, context.mConstants);
    };
    flag("hover-on-src", attributes.mHoverOnSource);
    flag("signal-assigned-to-dst", attributes.mSignalAssignedToDest);
    flag("allow-rm-popup", attributes.mAllowRemovePopup);
    // This counts bindings without looking at which they are; the constructor then insists on
    // current-mod-src and first-amount by name.
    if (boundCount < 2)
        KESTOVA_THROW(name + ": ModulationManager requires at least 2 parameters: first mod amount and current mod src");

    // Runs on the node first and then on the style, appending to the same lists. A style may
    // supply the sources while the node supplies the destinations, but it may not add records of a
    // kind the node already has, because an element's index is its position in the sequence.
    const auto readChildren = [&](XmlNode* parent, bool fromStyle) {
        const std::size_t sourcesBefore = attributes.mSources.size();
        const std::size_t destinationsBefore = attributes.mDestinations.size();
        const bool hadSources = attributes.mSourceCount > 0;
        const bool hadDestinations = attributes.mDestinationCount > 0;
        ForEachChildNodeWithConstants(
            parent, context,
            [&](XmlNode* child) {
                const std::string element(child->name(), child->name_size());
                if (element == "src") {
                    // One src element takes one index however many components it names, so several
                    // buttons can stand for the same source. The matrix dimension is therefore
                    // mSourceCount and not mSources.size().
                    const std::uint64_t index = attributes.mSourceCount++;
                    ModulationSource base;
                    base.mIndex = index;
                    base.mSidechainAmountIndex =
                        GetIntAttribute("sc-amount-param-index", child, nullptr, 0, context.mConstants);
                    base.mGroup = GetIntAttribute("group", child, nullptr, 0, context.mConstants);
                    const auto titles = Occurrences(child, "title", context);
                    const auto amounts = Occurrences(child, "amount", context);
                    const auto sidechains = Occurrences(child, "sidechain", context);
                    const auto scAmounts = Occurrences(child, "sc-amount", context);
                    const auto activated = Occurrences(child, "activated", context);
                    // The lists are read side by side, the k-th entries sharing a record. Two
                    // titles and one amount give two records with the same mIndex: the first has a
                    // button and an amount, the second just a button.
                    const std::size_t count = std::max({titles.size(), amounts.size(), sidechains.size(),
                                                        scAmounts.size(), activated.size()});
                    const auto view = [&](const std::vector<std::string>& names, std::size_t k,
                                          const char* role) -> IViewControlled* {
                        // A shorter list leaves the field null, which is why later code tests
                        // these pointers before use.
                        if (k >= names.size())
                            return nullptr;
                        SmartComponent* c = FindComponent(context, names[k]);
                        if (c == nullptr)
                            KESTOVA_THROW(name + ": " + role + " Component " + names[k] + " not found.");
                        IViewControlled* v = ViewOf(c);
                        if (v == nullptr)
                            KESTOVA_THROW(name + ": " + role + " Component " + names[k] + " doesn't control a parameter.");
                        return v;
                    };
                    for (std::size_t k = 0; k < count; ++k) {
                        ModulationSource source = base;
                        if (k < titles.size()) {
                            SmartComponent* c = FindComponent(context, titles[k]);
                            if (c == nullptr)
                                KESTOVA_THROW(name + ": src: Component " + titles[k] + " not found.");
                            source.mButton = dynamic_cast<ButtonControlled*>(c);
                            if (source.mButton == nullptr)
                                KESTOVA_THROW(name + ": src: Component " + titles[k] + " not a buttoncontrolled.");
                        }
                        source.mAmount = view(amounts, k, "Amount");
                        source.mSidechain = view(sidechains, k, "sidechain");
                        source.mSidechainAmount = view(scAmounts, k, "sc-amount");
                        source.mActivated = view(activated, k, "activated");
                        attributes.mSources.push_back(source);
                    }
                } else if (element == "dest") {
                    const std::uint64_t index = attributes.mDestinationCount++;
                    ModulationDestination base;
                    base.mIndex = index;
                    if (const XmlAttribute* a = child->first_attribute("only-one-src"))
                        base.mOnlyOneSource = xml_tools::GetBoolAttribute(a, name, context.mConstants);
                    if (const XmlAttribute* a = child->first_attribute("group")) {
                        const auto groups = Split(ReplaceAliases(AttributeText(a), context.mStringConstants), ',');
                        // Checked before the loop below, which writes mGroups by position.
                        if (groups.size() > 3)
                            KESTOVA_THROW(name + ": dests are currently limited to " + std::to_string(3) +
                                          " groups maximum.");
                        for (std::size_t g = 0; g < groups.size(); ++g)
                            base.mGroups[g] = LeadingInt(groups[g]);
                    }
                    const auto selects = Occurrences(child, "select", context);
                    // Selects are handed out in order across all the title lists. With title "a;b"
                    // and selects x, y and z, the records are (a, x), (b, y) and one holding just
                    // z, added by the loop after the titles. All three share the index of the dest
                    // element.
                    std::size_t nextSelect = 0;
                    const auto select = [&](const std::string& selectName) {
                        SmartComponent* c = FindComponent(context, selectName);
                        if (c == nullptr)
                            KESTOVA_THROW(name + ": Component " + selectName + " not found.");
                        return c;
                    };
                    for (const std::string& titleList : Occurrences(child, "title", context)) {
                        for (const std::string& widgetName : Split(titleList, ';')) {
                            ModulationDestination destination = base;
                            destination.mWidget = FindComponent(context, widgetName);
                            if (destination.mWidget == nullptr)
                                KESTOVA_THROW(name + ": Component " + widgetName + " not found.");
                            // A destination widget has to offer both interfaces: mView is used to
                            // move its parameters to other ids, and mDest tells which of its
                            // parameters holds the amount.
                            destination.mView = ViewOf(destination.mWidget);
                            if (destination.mView == nullptr)
                                KESTOVA_THROW(name + ": Component " + widgetName + " doesn't control a parameter.");
                            destination.mDest = dynamic_cast<ModulationManagerDest*>(destination.mWidget);
                            if (destination.mDest == nullptr)
                                KESTOVA_THROW(name + ": Component " + widgetName +
                                              " doesn't have a parameter for modulation amount.");
                            destination.mDest->SetDestinationIndex(static_cast<std::size_t>(index));
                            if (nextSelect < selects.size())
                                destination.mSelect = select(selects[nextSelect++]);
                            attributes.mDestinations.push_back(destination);
                        }
                    }
                    for (; nextSelect < selects.size(); ++nextSelect) {
                        ModulationDestination destination = base;
                        destination.mSelect = select(selects[nextSelect]);
                        attributes.mDestinations.push_back(destination);
                    }
                } else if (element == "misc") {
                    ModulationGroupMember member;
                    const std::string title = Required(child, "title", "misc", context);
                    member.mComponent = FindComponent(context, title);
                    if (member.mComponent == nullptr)
                        KESTOVA_THROW(name + ": src: Component " + title + " not found.");
                    // Called for its error alone: it throws when the group is missing, whereas the
                    // read on the next line is given 0 as a fallback.
                    Required(child, "group", "misc", context);
                    member.mGroup = GetIntAttribute("group", child, nullptr, 0, context.mConstants);
                    attributes.mGroupMembers.push_back(member);
                }
            },
            kTemplatingNone);
        if (fromStyle && hadDestinations && attributes.mDestinations.size() > destinationsBefore)
            KESTOVA_THROW(name + ": can't have dest nodes in the predefined-style if there are dests in the "
                                 "modulationmanager node. (the order would be ambiguous)");
        if (fromStyle && hadSources && attributes.mSources.size() > sourcesBefore)
            KESTOVA_THROW(name + ": can't have src nodes in the predefined-style if there are srcs in the "
                                 "modulationmanager node. (the order would be ambiguous)");
    };
    readChildren(node, false);
    if (style != nullptr)
        readChildren(const_cast<XmlNode*>(style), true);
    // The attributes are moved away here and must not be read afterwards. The relays have to wait
    // until the manager exists, because GroupMembers searches the manager's own records.
    auto manager = std::make_unique<ModulationManager>(name, context.mGenerator, named, std::move(attributes));
    for (const char* relay : {"slot", "signal"}) {
        for (XmlNode* child = node->first_node(relay); child != nullptr; child = child->next_sibling(relay)) {
            if (std::string(relay) == "slot")
                manager->AddGroupSlot(child, context);
            else
                manager->AddGroupSignal(child, context);
        }
    }
    return manager;
}

// Lists source buttons, then destination widgets, then misc components. The order matters to
// AddGroupSignal, which numbers its connections by position in this list. A component named by
// several matching records appears once for each of them; select components are not included.
std::vector<SmartComponent*> ModulationManager::GroupMembers(const std::set<std::int32_t>& groups) const
{
    std::vector<SmartComponent*> members;
    for (const ModulationSource& source : mSources)
        if (source.mButton != nullptr && groups.count(source.mGroup) != 0)
            members.push_back(source.mButton);
    for (const ModulationDestination& destination : mDestinations) {
        // A destination can belong to several groups. One match is enough, and the record is added
        // once even if two of its groups are in the set.
        const bool inGroups = std::any_of(destination.mGroups.begin(), destination.mGroups.end(),
                                          [&](std::int32_t g) { return groups.count(g) != 0; });
        if (destination.mWidget != nullptr && inGroups)
            members.push_back(destination.mWidget);
    }
    for (const ModulationGroupMember& member : mGroupMembers)
        if (member.mComponent != nullptr && groups.count(member.mGroup) != 0)
            members.push_back(member.mComponent);
    return members;
}

namespace {

// Entries are arithmetic expressions over the numeric constants, so "1,2+1" gives the groups 1 and
// 3. Duplicates collapse in the set.
std::set<std::int32_t> GroupSet(const std::string& text, const BuilderContext& context)
{
    std::set<std::int32_t> groups;
    for (const std::string& expression : Split(text, ','))
        groups.insert(static_cast<std::int32_t>(ArithmeticExpression::evaluate(expression, context.mConstants)));
    return groups;
}

} // namespace

// Publishes one slot on the manager that fans out to a named slot on the members of the listed
// groups. The members are looked up once, here, and an unsupported type throws before anything is
// registered.
void ModulationManager::AddGroupSlot(const XmlNode* node, BuilderContext& context)
{
    const std::string title = Required(node, "title", mName, context);
    const std::string groups = Required(node, "transfer-to-group", title, context);
    const std::string slot = Required(node, "slot", mName, context);
    const std::string type = Required(node, "type", mName, context);
    const char* kind = type == "void" ? "SignalAllVoid" : type == "int" ? "SignalAllInt" : type == "string" ? "SignalAllString" : nullptr;
    if (kind == nullptr)
        KESTOVA_THROW(mName + ": slot \"type\" must be \"string\", \"int\" or \"void\".");
    auto dispatcher = std::make_unique<SignalDispatcher>(mName + "_internal_dispatcher", kind, 0,
                                                         std::vector<std::string>{});
    for (SmartComponent* member : GroupMembers(GroupSet(groups, context)))
        dispatcher->AddTarget(member, member->getName().toStdString(), slot);
    dispatcher->InitSlots();
    // The lambdas keep this raw pointer. It stays valid when the unique_ptr is moved into
    // mDispatchers, since the move changes the owner and not the object's address, so a dispatcher
    // must stay in that list for as long as its slot can be called.
    const SignalDispatcher* relay = dispatcher.get();
    if (type == "void")
        RegisterSlot<void()>(title, [relay] {
            for (const SignalDispatcher::Target& target : relay->GetTargets())
                target.Invoke<void()>();
        });
    else if (type == "int")
        RegisterSlot<void(int)>(title, [relay](int v) {
            for (const SignalDispatcher::Target& target : relay->GetTargets())
                target.Invoke<void(int)>(v);
        });
    else
        RegisterSlot<void(const std::string&)>(title, [relay](const std::string& v) {
            for (const SignalDispatcher::Target& target : relay->GetTargets())
                target.Invoke<void(const std::string&)>(v);
        });
    mDispatchers.push_back(std::move(dispatcher));
}

// The reverse of AddGroupSlot: int signals from the group members are merged into one signal of
// the manager. The path is member signal, numbered dispatcher slot, the manager's slot called
// title, and then the signal of the same title.
void ModulationManager::AddGroupSignal(const XmlNode* node, BuilderContext& context)
{
    const std::string title = Required(node, "title", mName, context);
    const std::string groups = Required(node, "from-group", title, context);
    const std::string signal = Required(node, "signal", mName, context);
    const std::string type = Required(node, "type", mName, context);
    const std::string combine = Required(node, "combine", mName, context);
    if (type != "int")
        KESTOVA_THROW(mName + ": signal \"type\" only supports \"int\".");
    if (combine != "Or" && combine != "And")
        KESTOVA_THROW(mName + ": signal \"combine\" method must be \"Or\" or \"And\".");
    const std::vector<SmartComponent*> members = GroupMembers(GroupSet(groups, context));
    auto& emitted = mGroupSignals[title];
    emitted = std::make_unique<Signal<void(int)>>();
    RegisterSignal(title, emitted.get());
    Signal<void(int)>* out = emitted.get();
    // The dispatcher targets slots, not signals, so this slot bridges the gap by emitting the
    // value it receives. It is registered before the dispatcher that names it as a target is
    // initialised.
    RegisterSlot<void(int)>(title, [out](int v) { (*out)(v); });
    // The dispatcher is told the member count, and the loop below connects member i to the slot
    // with number i: three members under And use And_0, And_1 and And_2.
    auto dispatcher = std::make_unique<SignalDispatcher>(mName + "_internal_dispatcher", combine,
                                                         static_cast<std::int32_t>(members.size()),
                                                         std::vector<std::string>{});
    dispatcher->AddTarget(this, mName, title);
    dispatcher->InitSlots();
    for (std::size_t i = 0; i < members.size(); ++i)
        SignalConnector(members[i], dispatcher.get()).Connect(signal, combine + "_" + std::to_string(i));
    mDispatchers.push_back(std::move(dispatcher));
}

// Order matters here: signals, slots and value-count checks come before any widget is touched, and
// the first view update comes last, when the buttons know their on values and the widgets have
// their listeners.
ModulationManager::ModulationManager(const std::string& name, IParameterControllerGenerator* generator,
                                     const std::array<std::int32_t, kNamedCount>& named,
                                     ModulationManagerAttributes attributes)
    : ModulationManagerAttributes(std::move(attributes)), ISmartComponentListener(name),
      ActionBinding(generator,
                    [&named] {
                        // Unbound roles are skipped, so the binding holds just the bound ids, in
                        // Named order. This runs while the base classes are being built, before
                        // mNamed is set, so it has to read the constructor's parameter and not the
                        // member.
                        std::vector<std::uint32_t> ids;
                        for (const std::int32_t id : named)
                            if (id != -1)
                                ids.push_back(static_cast<std::uint32_t>(id));
                        return ids;
                    }()),
      mName(name), mNamed(named)
{
    // Maps a role to its place in that shortened list. If first-amount, current-mod-src and
    // first-activated are bound, the entries are 0, 1, -1, 2, -1, -1, -1. The loop must walk the
    // roles in the same order as the list was built.
    std::int32_t entry = 0;
    for (std::size_t i = 0; i < kNamedCount; ++i)
        mEntryOf[i] = mNamed[i] != -1 ? entry++ : -1;
    if (mNamed[kCurrentSource] == -1)
        KESTOVA_THROW(mName + ": required parameter current-mod-src not defined");
    if (mNamed[kFirstAmount] == -1)
        KESTOVA_THROW(mName + ": required parameter first-amount not defined");
    RegisterSignal("FocusedSrc", &mFocusedSrc);
    RegisterSignal("HoveredDest", &mHoveredDest);
    // Repeats the present focus on request without changing anything. A hovered source wins over
    // the selected one.
    RegisterSlot<void()>("NotifyFocusedSrc", [this] {
        const std::int64_t shown = mHoveredSource != -1 ? mHoveredSource : mCurrentSource;
        mFocusedSrc(static_cast<int>(shown + 1));
    });
    RegisterSlot<void()>("UnselectModSrc", [this] { WriteNamed(kCurrentSource, 0.0f, true); });
    RegisterSlot<void(int, float)>("SrcAmountChanged", [this](int id, float v) { OnSrcAmountChanged(id, v); });
    // Builds a handler for one parameter block. It acts when the changed id lies in that block and
    // belongs to the selected destination. The new value is ignored, because
    // UpdateSourcesAssignedToDest reads the matrix again.
    const auto blockChanged = [this](Named block) {
        return std::function<void(int, float)>([this, block](int id, float) {
            const std::int32_t first = mNamed[block];
            const std::int64_t count = static_cast<std::int64_t>(mSourceCount * mDestinationCount);
            // Ids of internal parameters have the top bit set: the offset is taken unsigned.
            const std::uint32_t offset = static_cast<std::uint32_t>(id) - static_cast<std::uint32_t>(first);
            // An id below first wraps to a huge offset, so one comparison rejects ids on either
            // side of the block. With first 100, 4 sources and 3 destinations, id 99 gives
            // 4294967295 and id 112 gives 12, both refused, while id 109 gives 9 and so
            // destination 2.
            if (first == -1 || static_cast<std::int64_t>(offset) >= count)
                return;
            const std::int64_t d = offset / std::max<std::uint64_t>(mSourceCount, 1);
            if (mSignalAssignedToDest && d == mCurrentDestination)
                UpdateSourcesAssignedToDest(d, NeutralOf(d));
        });
    };
    const std::function<void(int, float)> sidechainAmountChanged = blockChanged(kFirstSidechainAmount);
    const std::function<void(int, float)> sidechainChanged = blockChanged(kFirstSidechain);
    RegisterSlot<void(int, float)>("SrcSCAmountChanged", sidechainAmountChanged);
    RegisterSlot<void(int, float)>("SrcSCChanged", sidechainChanged);
    if (mSignalAssignedToDest)
        RegisterSignal("SrcAssignedToCurrentDst", &mSrcAssignedToCurrentDst);

    // One value more than there are sources, since 0 means no source. Both SetOnValue below and
    // SelectionOf depend on this count to turn an index into a normalized value and back.
    const std::int32_t sourceValues = GetParameterController(mNamed[kCurrentSource]).GetNbValues();
    if (static_cast<std::uint64_t>(sourceValues) != mSourceCount + 1)
        KESTOVA_THROW(mName + ": modulationmanager has " + std::to_string(mSourceCount) +
                      " sources, but the param for current mod source has " + std::to_string(sourceValues) +
                      " discrete values. It should have " + std::to_string(mSourceCount + 1) +
                      " values. (counting the value 0 for no src)");
    if (mNamed[kCurrentDestination] != -1) {
        const std::int32_t n = GetParameterController(mNamed[kCurrentDestination]).GetNbValues();
        if (static_cast<std::uint64_t>(n) != mDestinationCount + 1)
            KESTOVA_THROW(mName + ": modulationmanager has " + std::to_string(mDestinationCount) +
                          " destinations, but the param for current mod dest has " + std::to_string(n) +
                          " discrete values. It should have " + std::to_string(mDestinationCount + 1) +
                          " values. (counting the value 0 for no dest)");
    }
    // A source widget reports its edits through "ParameterValueChangedWithParamId"; one without it
    // cannot take part.
    const auto connectChanges = [this](IViewControlled* widget, const char* what,
                                       const std::function<void(int, float)>& slot) {
        // Signals are looked up on SmartComponent, so the interface pointer is cast across first.
        auto* component = dynamic_cast<SmartComponent*>(widget);
        SignalSlotEntry entry;
        if (component == nullptr || !component->GetSignal("ParameterValueChangedWithParamId", entry))
            KESTOVA_THROW(std::string("ModulationManager: ") + what +
                          " component should have a signal ParameterValueChangedWithParamId");
        // The pointer form of any_cast returns null on a type mismatch instead of throwing, so a
        // signal with this name but another signature is left unconnected.
        if (auto* signal = boost::any_cast<Signal<void(int, float)>*>(&entry.mHolder))
            mConnections.emplace_back((*signal)->connect(slot));
    };
    for (ModulationSource& source : mSources) {
        if (source.mButton != nullptr) {
            if (source.mButton->GetParamIdFromIdx(0) != mNamed[kCurrentSource])
                KESTOVA_THROW(mName + ": src " + std::to_string(source.mIndex) + ": component " +
                              source.mButton->getName().toStdString() + " should be a buttoncontrolled" +
                              " connected to the current-mod-src param.");
            const std::int32_t n = source.mButton->GetParameterController(-1).GetNbValues();
            // The normalized value that selects this source. With 4 sources and 5 values, index 2
            // gives 3 / 4 = 0.75, and SelectionOf turns that back into floor(5 * 0.75) - 1 = 2.
            // The guard avoids dividing by zero for a parameter with a single value.
            source.mButton->SetOnValue(n - 1 > 0 ? static_cast<float>(source.mIndex + 1) / static_cast<float>(n - 1)
                                                 : 0.0f);
            source.mButton->UpdateViewFromModel(mNamed[kCurrentSource]);
            if (mHoverOnSource)
                source.mButton->AddListener(this);
        }
        if (source.mAmount != nullptr)
            connectChanges(source.mAmount, "Src Amount", [this](int id, float v) { OnSrcAmountChanged(id, v); });
        if (source.mSidechainAmount != nullptr && mNamed[kFirstSidechainAmount] != -1)
            connectChanges(source.mSidechainAmount, "Src SC Amount", sidechainAmountChanged);
        if (source.mSidechain != nullptr && mNamed[kFirstSidechain] != -1)
            connectChanges(source.mSidechain, "Src SC", sidechainChanged);
        // An activated change is decoded against the sidechain-amount block, which ignores it
        // unless it falls inside that block.
        if (source.mActivated != nullptr && mNamed[kFirstActivated] != -1)
            connectChanges(source.mActivated, "Src Activated", sidechainAmountChanged);
    }
    for (ModulationDestination& destination : mDestinations) {
        // Hovering needs the enter and exit events and the one-source rule needs clicks, so either
        // is a reason to listen. The destructor repeats this condition; change both together.
        if (destination.mWidget != nullptr && (mHoverOnSource || destination.mOnlyOneSource))
            destination.mWidget->AddListener(this);
        if (destination.mSelect != nullptr && mNamed[kCurrentDestination] != -1) {
            // A select component that is not a ButtonControlled is accepted. It gets no on value
            // but is still listened to, for hovering and for the removal menu.
            if (auto* button = dynamic_cast<ButtonControlled*>(destination.mSelect)) {
                if (button->GetParamIdFromIdx(0) != mNamed[kCurrentDestination])
                    KESTOVA_THROW(mName + ": dest " + std::to_string(destination.mIndex) + ": 'select' component " +
                                  button->getName().toStdString() + " should be a buttoncontrolled" +
                                  " connected to the current-mod-dest param.");
                const std::int32_t n = button->GetParameterController(-1).GetNbValues();
                button->SetOnValue(n - 1 > 0 ? static_cast<float>(destination.mIndex + 1) / static_cast<float>(n - 1)
                                             : 0.0f);
                button->UpdateViewFromModel(mNamed[kCurrentDestination]);
            }
            destination.mSelect->AddListener(this);
        }
        // This block has one parameter per destination instead of a matrix, so the id is the first
        // id plus the destination index: first 300 and index 2 give 302.
        if (mNamed[kFirstDestAssigned] != -1 && destination.mDest != nullptr && destination.mView != nullptr) {
            const std::int32_t index = destination.mDest->GetAssignedParamIndex();
            if (index >= 0)
                Repoint(*destination.mView, index,
                        mNamed[kFirstDestAssigned] + static_cast<std::int32_t>(destination.mIndex));
        }
    }
    // These calls load the selection from the model and push it into the widgets, so they need all
    // the wiring above to be done.
    UpdateViewFromModel(mNamed[kCurrentSource]);
    if (mNamed[kCurrentDestination] != -1)
        UpdateViewFromModel(mNamed[kCurrentDestination]);
}

// Detaches from the components still recorded; onSmartComponentDeleted has already dropped the
// ones that went away earlier, so no pointer to them is used here. Stopping the timers cancels a
// pending hover update.
ModulationManager::~ModulationManager()
{
    stopTimer(kSourceTimer);
    stopTimer(kDestinationTimer);
    for (const ModulationSource& source : mSources)
        if (source.mButton != nullptr && mHoverOnSource)
            source.mButton->RemoveListener(this);
    for (const ModulationDestination& destination : mDestinations) {
        if (destination.mWidget != nullptr && (mHoverOnSource || destination.mOnlyOneSource))
            destination.mWidget->RemoveListener(this);
        if (destination.mSelect != nullptr)
            destination.mSelect->RemoveListener(this);
    }
}

// The matrix is stored destination by destination. With first 100 and 4 sources, source 1 of
// destination 2 has the id 100 + 2 * 4 + 1 = 109. An unbound block gives -1 quietly, a bad index
// gives -1 with a log entry when that log is enabled. Repoint, ReadMatrix and WriteMatrix take -1
// as nothing to do.
std::int32_t ModulationManager::GetModulationParamId(std::int32_t first, std::int64_t s, std::int64_t d) const
{
    if (first == -1)
        return -1;
    if (s < 0 || static_cast<std::uint64_t>(s) >= mSourceCount) {
        if (CLog::GetInstance()->IsEnabled("param", LOG_ERROR))
            CLog::GetInstance()->Log("param", LOG_ERROR, "ModulationManager: out of range src index.");
        return -1;
    }
    if (d < 0 || static_cast<std::uint64_t>(d) >= mDestinationCount) {
        if (CLog::GetInstance()->IsEnabled("param", LOG_ERROR))
            CLog::GetInstance()->Log("param", LOG_ERROR, "ModulationManager: out of range dest index.");
        return -1;
    }
    return first + static_cast<std::int32_t>(d * static_cast<std::int64_t>(mSourceCount) + s);
}

// Moves one parameter of a widget to another id. The refresh comes last so that it reads the new
// parameter. When either argument is -1 the widget stays on what it showed before.
void ModulationManager::Repoint(IViewControlled& view, std::int32_t index, std::int32_t paramId)
{
    if (index < 0 || paramId == -1)
        return;
    view.ChangeParamId(index, paramId);
    view.OnParamIdChanged(index, paramId);
    view.UpdateViewFromModel(paramId);
}

// Uses the role's own binding entry as a movable probe: it is pointed at the wanted cell and then
// read, and it stays there afterwards. Block arithmetic must therefore start from mNamed, which
// keeps the first id, and never from the entry's present parameter. An unbound role or an id of -1
// reads as 0.
float ModulationManager::ReadMatrix(Named probe, std::int32_t paramId)
{
    const std::int32_t entry = mEntryOf[probe];
    if (entry < 0 || paramId == -1)
        return 0.0f;
    ChangeParamId(entry, paramId);
    IParameterController* controller = EntryController(static_cast<std::size_t>(entry));
    return controller != nullptr ? controller->GetValue() : 0.0f;
}

// Moves the same probe as ReadMatrix and leaves it on the cell written.
void ModulationManager::WriteMatrix(Named probe, std::int32_t paramId, float value, bool notify)
{
    const std::int32_t entry = mEntryOf[probe];
    if (entry < 0 || paramId == -1)
        return;
    ChangeParamId(entry, paramId);
    if (IParameterController* controller = EntryController(static_cast<std::size_t>(entry)))
        controller->SetValue(value, notify);
}

// Suited to the two selection parameters, whose entries are not used as probes. Called for a
// matrix role, it would write whichever cell the probe was last left on.
void ModulationManager::WriteNamed(Named which, float value, bool notify)
{
    if (mEntryOf[which] < 0)
        return;
    if (IParameterController* controller = EntryController(static_cast<std::size_t>(mEntryOf[which])))
        controller->SetValue(value, notify);
}

// Turns a normalized value into an index from 0, or -1 for none. With 5 values, 0.5 gives
// floor(2.5) = 2 and so index 1, while 0 gives -1. A value of 1.0 would give 5, one past the end,
// so it is capped at 4 and yields index 3.
std::int64_t ModulationManager::SelectionOf(Named which)
{
    if (mEntryOf[which] < 0)
        return -1;
    IParameterController* controller = EntryController(static_cast<std::size_t>(mEntryOf[which]));
    if (controller == nullptr)
        return -1;
    const std::int32_t n = controller->GetNbValues();
    if (n < 1)
        return -1;
    const float v = controller->GetValue();
    const std::int64_t k = std::min<std::int64_t>(static_cast<std::int64_t>(static_cast<float>(n) * v), n - 1);
    return k < 1 ? -1 : k - 1;
}

float ModulationManager::NeutralOf(std::int64_t d) const
{
    for (const ModulationDestination& destination : mDestinations)
        if (static_cast<std::int64_t>(destination.mIndex) == d && destination.mDest != nullptr)
            return destination.mDest->GetNeutralAmount();
    return 0.5f;
}

// Keeps the two selections exclusive: a new one writes 0 to the other's parameter. That write
// cannot bounce back and forth, because 0 is read as -1 and the clearing writes happen just for a
// real selection.
void ModulationManager::UpdateViewFromModel(std::int32_t paramId)
{
    if (paramId == mNamed[kCurrentSource]) {
        mCurrentSource = SelectionOf(kCurrentSource);
        ShowSourceOnDestinations(mCurrentSource);
        if (mCurrentSource != -1 && mCurrentDestination != -1 && mNamed[kCurrentDestination] != -1)
            WriteNamed(kCurrentDestination, 0.0f, true);
        mFocusedSrc(static_cast<int>(mCurrentSource + 1));
    } else if (paramId == mNamed[kCurrentDestination] && paramId != -1) {
        mCurrentDestination = SelectionOf(kCurrentDestination);
        ShowDestinationOnSources(mCurrentDestination);
        if (mCurrentDestination != -1) {
            // The selection takes over from the hover. Forgetting the hovered index here means
            // that a later deselection does not bring an old hover back.
            mHoveredDestination = -1;
            stopTimer(kDestinationTimer);
            if (mCurrentSource != -1)
                WriteNamed(kCurrentSource, 0.0f, true);
        }
    }
}

// The index may be a selected source or one that is merely hovered. For -1 the display is switched
// off and the widgets keep their last ids; otherwise they are repointed before
// SetModulationShown(true), so that it comes on with the right cell.
void ModulationManager::ShowSourceOnDestinations(std::int64_t s)
{
    for (ModulationDestination& destination : mDestinations) {
        if (destination.mDest == nullptr)
            continue;
        if (s == -1) {
            destination.mDest->SetModulationShown(false);
            continue;
        }
        if (destination.mWidget == nullptr || destination.mView == nullptr)
            continue;
        const auto d = static_cast<std::int64_t>(destination.mIndex);
        Repoint(*destination.mView, destination.mDest->GetModAmountParamIndex(),
                GetModulationParamId(mNamed[kFirstAmount], s, d));
        if (mNamed[kFirstActivated] != -1 && destination.mDest->GetModActivatedParamIndex() != -1)
            Repoint(*destination.mView, destination.mDest->GetModActivatedParamIndex(),
                    GetModulationParamId(mNamed[kFirstActivated], s, d));
        destination.mDest->SetModulationShown(true);
    }
}

// Goes through the button's named slot, so a button without that slot, or with another signature
// for it, keeps its colour. Passing true to toDisplayString keeps the alpha in the text.
void ModulationManager::ColourSource(ButtonControlled& button, bool assigned)
{
    const juce::Colour colour = assigned ? mAssignedColour : mUnassignedColour;
    SignalSlotEntry entry;
    if (button.GetSlot("SetBackgroundColorInactive", entry))
        if (auto* slot = boost::any_cast<std::function<void(const std::string&)>>(&entry.mHolder))
            (*slot)(colour.toDisplayString(true).toStdString());
}

// The counterpart of ShowSourceOnDestinations, for a selected or hovered destination. With -1 it
// resets button colours and assigned flags but leaves the amount and sidechain widgets on their
// last cells.
void ModulationManager::ShowDestinationOnSources(std::int64_t d)
{
    // Reports 0 whenever a destination is selected, since HoveredDest speaks of a pure hover; with
    // none selected, hovering index 2 reports 3.
    mHoveredDest(static_cast<int>(mHoveredDestination != -1 && mCurrentDestination == -1 ? mHoveredDestination + 1 : 0));
    if (d == -1) {
        if (mUseColours)
            for (ModulationSource& source : mSources)
                if (source.mButton != nullptr)
                    ColourSource(*source.mButton, false);
        if (mSignalAssignedToDest)
            for (std::uint64_t i = 0; i < mSourceCount; ++i)
                mSrcAssignedToCurrentDst(0, static_cast<int>(i));
        return;
    }
    const auto found = std::find_if(mDestinations.begin(), mDestinations.end(), [d](const ModulationDestination& r) {
        return static_cast<std::int64_t>(r.mIndex) == d;
    });
    // Happens when no record is left for this index, for instance after its widget was deleted.
    if (found == mDestinations.end())
        return;
    const float neutral = NeutralOf(d);
    for (ModulationSource& source : mSources) {
        const auto s = static_cast<std::int64_t>(source.mIndex);
        // Read through the probe and not from the amount widget, because a source may have a
        // button and no such widget.
        const float amount = ReadMatrix(kFirstAmount, GetModulationParamId(mNamed[kFirstAmount], s, d));
        if (mUseColours && source.mButton != nullptr)
            ColourSource(*source.mButton, amount != neutral);
        if (source.mAmount != nullptr)
            Repoint(*source.mAmount, 0, GetModulationParamId(mNamed[kFirstAmount], s, d));
        if (source.mSidechainAmount != nullptr)
            Repoint(*source.mSidechainAmount, source.mSidechainAmountIndex,
                    GetModulationParamId(mNamed[kFirstSidechainAmount], s, d));
        if (source.mSidechain != nullptr)
            Repoint(*source.mSidechain, 0, GetModulationParamId(mNamed[kFirstSidechain], s, d));
        if (source.mActivated != nullptr)
            Repoint(*source.mActivated, 0, GetModulationParamId(mNamed[kFirstActivated], s, d));
    }
    if (mSignalAssignedToDest)
        UpdateSourcesAssignedToDest(d, neutral);
}

// A source counts as assigned in two ways: its own amount is not neutral, or some source names it
// as sidechain with a sidechain amount that is not neutral. The flags are gathered completely
// before any signal goes out, because a later source can still mark an earlier one.
void ModulationManager::UpdateSourcesAssignedToDest(std::int64_t d, float neutral)
{
    std::vector<int> flags(mSourceCount, 0);
    const bool sidechains = mNamed[kFirstSidechain] != -1 && mNamed[kFirstSidechainAmount] != -1;
    for (std::uint64_t s = 0; s < mSourceCount; ++s) {
        const auto si = static_cast<std::int64_t>(s);
        flags[s] |= ReadMatrix(kFirstAmount, GetModulationParamId(mNamed[kFirstAmount], si, d)) != neutral ? 1 : 0;
        if (sidechains) {
            // The returned value is not needed; the call moves the probe to this cell so that the
            // next line can ask the entry for its discrete value.
            ReadMatrix(kFirstSidechain, GetModulationParamId(mNamed[kFirstSidechain], si, d));
            const std::int32_t g = EntryController(static_cast<std::size_t>(mEntryOf[kFirstSidechain]))->GetDiscreteValue();
            const float amount =
                ReadMatrix(kFirstSidechainAmount, GetModulationParamId(mNamed[kFirstSidechainAmount], si, d));
            // The sidechain value counts from 1, with 0 for none, so g = 3 marks flags[2]. Values
            // above the source count are ignored, and so are negative ones, which turn huge in the
            // unsigned cast; this keeps the index in range.
            if (g != 0 && static_cast<std::uint64_t>(g) <= mSourceCount && amount != neutral)
                flags[static_cast<std::size_t>(g - 1)] = 1;
        }
    }
    for (std::uint64_t s = 0; s < mSourceCount; ++s)
        mSrcAssignedToCurrentDst(flags[s], static_cast<int>(s));
}

// Undoes GetModulationParamId: with first 100 and 4 sources, id 109 gives offset 9, hence
// destination 9 / 4 = 2 and source 9 % 4 = 1. Ids outside the block are dropped by the same
// unsigned test as in the constructor's handler.
void ModulationManager::OnSrcAmountChanged(std::int32_t id, float v)
{
    const std::int32_t first = mNamed[kFirstAmount];
    const auto count = static_cast<std::int64_t>(mSourceCount * mDestinationCount);
    const std::uint32_t offset = static_cast<std::uint32_t>(id) - static_cast<std::uint32_t>(first);
    if (first == -1 || static_cast<std::int64_t>(offset) >= count || mSourceCount == 0)
        return;
    const auto o = static_cast<std::int64_t>(offset);
    const std::int64_t d = o / static_cast<std::int64_t>(mSourceCount);
    const std::int64_t s = o % static_cast<std::int64_t>(mSourceCount);
    const float neutral = NeutralOf(d);
    if (mUseColours)
        for (ModulationSource& source : mSources)
            if (static_cast<std::int64_t>(source.mIndex) == s && source.mButton != nullptr)
                ColourSource(*source.mButton, v != neutral);
    if (mSignalAssignedToDest && d == mCurrentDestination) {
        // With sidechains bound, one amount cannot decide the flag: a source whose own amount
        // became neutral may still serve as a sidechain, so all flags are worked out again.
        // Without them, v settles it for this one source.
        if (mNamed[kFirstSidechain] != -1 && mNamed[kFirstSidechainAmount] != -1)
            UpdateSourcesAssignedToDest(d, neutral);
        else
            mSrcAssignedToCurrentDst(v != neutral ? 1 : 0, static_cast<int>(s));
    }
}

// Just records what is under the mouse and leaves the display to the timer. Source hovering works
// even with a source selected, while destination hovering is ignored as long as a destination is
// selected.
void ModulationManager::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    for (const ModulationSource& source : mSources) {
        if (source.mButton == component) {
            mHoveredSource = static_cast<std::int64_t>(source.mIndex);
            startTimer(kSourceTimer, kHoverDelayMs);
            return;
        }
    }
    if (mCurrentDestination != -1)
        return;
    for (const ModulationDestination& destination : mDestinations) {
        if (destination.mWidget == component || destination.mSelect == component) {
            mHoveredDestination = static_cast<std::int64_t>(destination.mIndex);
            startTimer(kDestinationTimer, kHoverDelayMs);
            return;
        }
    }
}

// The component is not examined: leaving any watched one ends the hover. The timer is started
// again so that the earlier display returns after the same delay, unless an enter comes first.
void ModulationManager::onSmartComponentMouseExit(SmartComponent*, const juce::MouseEvent&)
{
    if (mHoveredSource != -1) {
        mHoveredSource = -1;
        startTimer(kSourceTimer, kHoverDelayMs);
    }
    if (mCurrentDestination == -1 && mHoveredDestination != -1) {
        mHoveredDestination = -1;
        startTimer(kDestinationTimer, kHoverDelayMs);
    }
}

// JUCE timers repeat, so stopping first makes this a single shot. A source hover shows its cells
// without writing the selection parameter; when it ends, UpdateViewFromModel brings back the
// selected source or switches the display off.
void ModulationManager::timerCallback(int timerId)
{
    stopTimer(timerId);
    if (timerId == kSourceTimer) {
        if (mHoveredSource != -1) {
            mFocusedSrc(static_cast<int>(mHoveredSource + 1));
            ShowSourceOnDestinations(mHoveredSource);
        } else {
            mFocusedSrc(static_cast<int>(mCurrentSource + 1));
            UpdateViewFromModel(mNamed[kCurrentSource]);
        }
    } else if (timerId == kDestinationTimer) {
        ShowDestinationOnSources(mCurrentDestination != -1 ? mCurrentDestination : mHoveredDestination);
    }
}

namespace {

// One runner shared by all managers and created on first use. While it is empty,
// ShowRemoveModulationMenu shows the menu itself.
ModulationManager::MenuRunner& Runner()
{
    static ModulationManager::MenuRunner runner;
    return runner;
}

} // namespace

void ModulationManager::SetMenuRunner(MenuRunner runner) { Runner() = std::move(runner); }

// Returns the cells of one source and destination to rest: amounts neutral, activated at 1,
// sidechain at 0 for none. The writes do not ask for notification, so the caller has to run
// ShowDestinationOnSources afterwards for widgets and colours to follow.
void ModulationManager::RemoveSource(std::int64_t s, std::int64_t d, float neutral)
{
    WriteMatrix(kFirstAmount, GetModulationParamId(mNamed[kFirstAmount], s, d), neutral, false);
    if (mNamed[kFirstActivated] != -1)
        WriteMatrix(kFirstActivated, GetModulationParamId(mNamed[kFirstActivated], s, d), 1.0f, false);
    if (mNamed[kFirstSidechain] != -1)
        WriteMatrix(kFirstSidechain, GetModulationParamId(mNamed[kFirstSidechain], s, d), 0.0f, false);
    if (mNamed[kFirstSidechainAmount] != -1)
        WriteMatrix(kFirstSidechainAmount, GetModulationParamId(mNamed[kFirstSidechainAmount], s, d), neutral, false);
}

// Selects the destination, lists its assigned sources and resets the chosen ones. The numbers in
// assigned are source indexes plus 1, which fits the texts of current-mod-src, where entry 0
// belongs to "no source".
void ModulationManager::ShowRemoveModulationMenu(const ModulationDestination& record)
{
    const auto d = static_cast<std::int64_t>(record.mIndex);
    SmartComponent* at = record.mSelect;
    if (at == nullptr)
        return;
    // The constructor has checked that this parameter has mDestinationCount + 1 values, so
    // dividing by the count gives the value of the destination: index 2 of 4 writes 0.75.
    if (mDestinationCount > 0)
        WriteNamed(kCurrentDestination, static_cast<float>(d + 1) / static_cast<float>(mDestinationCount), true);
    const float neutral = NeutralOf(d);
    std::vector<std::int64_t> assigned;
    for (const ModulationSource& source : mSources) {
        const auto number = static_cast<std::int64_t>(source.mIndex) + 1;
        // Records can share a source index; each source is to be listed once.
        if (std::find(assigned.begin(), assigned.end(), number) != assigned.end())
            continue;
        if (ReadMatrix(kFirstAmount, GetModulationParamId(mNamed[kFirstAmount], number - 1, d)) != neutral)
            assigned.push_back(number);
    }
    juce::PopupMenu menu;
    // A component's look-and-feel is its nearest ancestor's that has one.
    menu.setLookAndFeel(&at->getLookAndFeel());
    if (assigned.empty()) {
        menu.addItem(1, "No modulation assigned", false);
    } else {
        const std::vector<std::string> names =
            GetParameterController(mNamed[kCurrentSource]).GetTextArray();
        menu.addSectionHeader("Modulators");
        // Item ids start at 1 because a JUCE menu returns 0 when dismissed. If assigned holds 2
        // and 5, their ids are 1 and 2 and Remove All is 3; choosing 2 resets the source with
        // index 4.
        for (std::size_t k = 0; k < assigned.size(); ++k) {
            const auto item = static_cast<std::size_t>(assigned[k]);
            menu.addItem(static_cast<int>(k + 1), "Remove " + (item < names.size() ? names[item] : std::to_string(item)));
        }
        if (assigned.size() >= 2) {
            menu.addSeparator();
            menu.addItem(static_cast<int>(assigned.size() + 1), "Remove All");
        }
    }
    // The menu may run for a long time and the records may change meanwhile. What follows relies
    // on d, neutral and assigned, all worked out before it opened.
    int chosen = 0;
    if (Runner())
        chosen = Runner()(menu, *at);
    else
        chosen = menu.showMenu(juce::PopupMenu::Options().withTargetComponent(at));
    // Also stops the placeholder item, whose id is 1 although it stands for no source.
    if (chosen <= 0 || assigned.empty())
        return;
    if (assigned.size() >= 2 && chosen == static_cast<int>(assigned.size() + 1)) {
        for (const std::int64_t number : assigned)
            RemoveSource(number - 1, d, neutral);
    } else if (static_cast<std::size_t>(chosen) <= assigned.size()) {
        RemoveSource(assigned[static_cast<std::size_t>(chosen) - 1] - 1, d, neutral);
    }
    ShowDestinationOnSources(d);
}

void ModulationManager::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    for (const ModulationDestination& destination : mDestinations) {
        if (destination.mWidget != component)
            continue;
        // Clicking such a widget with a source selected keeps that source alone: the amounts of
        // the others go back to neutral, and its own cell is left as it is.
        if (destination.mOnlyOneSource && mCurrentSource != -1) {
            const auto d = static_cast<std::int64_t>(destination.mIndex);
            const float neutral = destination.mDest != nullptr ? destination.mDest->GetNeutralAmount() : 0.5f;
            for (std::uint64_t s = 0; s < mSourceCount; ++s)
                if (static_cast<std::int64_t>(s) != mCurrentSource)
                    WriteMatrix(kFirstAmount, GetModulationParamId(mNamed[kFirstAmount], static_cast<std::int64_t>(s), d),
                                neutral, false);
        }
        // A click on a destination widget ends here whether or not it changed anything, so it
        // never opens the removal menu.
        return;
    }
    if (!mAllowRemovePopup || !e.mods.isRightButtonDown())
        return;
    for (const ModulationDestination& destination : mDestinations) {
        if (destination.mSelect == component) {
            // The menu's loop may see the list change: it works on a copy of the record.
            const ModulationDestination record = destination;
            ShowRemoveModulationMenu(record);
            return;
        }
    }
}

// Drops the first record that names the component, then clears the pointer in the others.
// mSourceCount and mDestinationCount stay as they are: they are the matrix dimensions, and the
// parameter ids of the remaining records depend on them.
void ModulationManager::onSmartComponentDeleted(SmartComponent* component)
{
    const auto destination = std::find_if(mDestinations.begin(), mDestinations.end(), [component](const auto& r) {
        return r.mWidget == component || r.mSelect == component;
    });
    if (destination != mDestinations.end())
        mDestinations.erase(destination);
    const auto source = std::find_if(mSources.begin(), mSources.end(),
                                     [component](const auto& r) { return r.mButton == component; });
    if (source != mSources.end())
        mSources.erase(source);
    // Records that named the component more than once keep no pointer to it.
    for (ModulationDestination& record : mDestinations) {
        // mView and mDest are other interfaces of the object behind mWidget, so the three have to
        // be cleared together.
        if (record.mWidget == component) {
            record.mWidget = nullptr;
            record.mView = nullptr;
            record.mDest = nullptr;
        }
        if (record.mSelect == component)
            record.mSelect = nullptr;
    }
    for (ModulationSource& record : mSources)
        if (record.mButton == component)
            record.mButton = nullptr;
}

} // namespace Kestova::JuceKestovaLib::Actions
