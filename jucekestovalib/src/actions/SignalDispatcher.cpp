/*
 * Routes an incoming call to the slots of a target list, with a kind string choosing the routing.
 * Create reads the XML node, looks the targets up in the context's components and actions, adds
 * them in document order and calls InitSlots last. InitSlots checks the rules of the kind, has
 * ConnectTargets bind each target to a slot of one exact signature, and registers the dispatcher's
 * own slots as lambdas over this. Later calls run through such a lambda into Target::Invoke. A
 * target's position in mTargets is the index callers name, so the list must be complete before
 * InitSlots runs.
 */
#include "jucekestovalib/src/actions/SignalDispatcher.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/DeclarativeUI/XmlTemplating.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <type_traits>

namespace Kestova::JuceKestovaLib::Actions {

using namespace DeclarativeUI;

namespace {

// Marks the stored AND/OR result as not yet computed. Real results are 0 or 1, so this value can't
// be taken for one.
constexpr std::int32_t kNoResult = INT_MIN;

// Splits at every comma, pieces unchanged; one comma at the very start is skipped.
std::vector<std::string> SplitArguments(const std::string& text)
{
    // Only one leading comma goes: ",1,2" gives "1" and "2", while ",,1" gives an empty piece and
    // "1".
    std::string rest = !text.empty() && text.front() == ',' ? text.substr(1) : text;
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = rest.find(',', start);
        // The piece after the last comma is kept even when empty, so "3," gives "3" and "", and an
        // empty text gives one empty piece. The result therefore has at least one element.
        pieces.push_back(rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return pieces;
}

// Accepts "_" or plain decimal digits. Signs, spaces and empty pieces are refused, so "-1", " 2"
// and the piece left by a trailing comma all fail in CheckReindexArguments.
bool ArgumentValid(const std::string& argument)
{
    if (argument == "_")
        return true;
    return !argument.empty() &&
           std::all_of(argument.begin(), argument.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A no-op holder of the signature a placeholder stands in for.
boost::any NoOpHolder(std::int32_t type)
{
    switch (type) {
    case e_void_void: return std::function<void()>([] {});
    case e_void_int: return std::function<void(int)>([](int) {});
    case e_void_int_int: return std::function<void(int, int)>([](int, int) {});
    case e_void_int_float: return std::function<void(int, float)>([](int, float) {});
    case e_void_string: return std::function<void(const std::string&)>([](const std::string&) {});
    case e_void_string_string:
        return std::function<void(const std::string&, const std::string&)>([](const std::string&, const std::string&) {});
    case e_void_string_int: return std::function<void(const std::string&, int)>([](const std::string&, int) {});
    case e_void_double: return std::function<void(double)>([](double) {});
    case e_void_double_double: return std::function<void(double, double)>([](double, double) {});
    case e_void_double_int: return std::function<void(double, int)>([](double, int) {});
    default: return {};
    }
}

} // namespace

// Only stores its parameters and checks the count. The dispatcher has no slots of its own until
// AddTarget has been called for the targets and InitSlots has run.
SignalDispatcher::SignalDispatcher(const std::string& name, std::string kind, std::int32_t generatedSlots,
                                   std::vector<std::string> arguments)
    : ISmartComponentListener(name)
    , mName(name)
    , mKind(std::move(kind))
    , mGeneratedSlots(generatedSlots)
    , mArguments(std::move(arguments))
{
    // A negative count would mean billions of generated slots.
    if (mGeneratedSlots < 0)
        KESTOVA_THROW("SignalDispatcher " + mName + ": 'nb-generated-slots' must not be negative (got " +
                      std::to_string(mGeneratedSlots) + ")");
}

// Appends without looking the slot up, so an unknown slot name is only reported by ConnectTargets.
// The order of the calls fixes the indices; a placeholder takes one too, so targets A,
// placeholder, B leave B at index 2.
void SignalDispatcher::AddTarget(Slots* owner, const std::string& componentName, const std::string& slotName)
{
    Target target;
    target.mOwner = owner;
    target.mComponentName = componentName;
    target.mSlotName = slotName;
    target.mPlaceholder = owner == nullptr;
    mTargets.push_back(std::move(target));
}

// Registers two slots: one named by the kind, which stores its arguments and sends them, and
// "Reemit", which sends the stored ones again. Both lambdas share one optional tuple of decayed
// types, so a string parameter is kept as a copy and not as a reference to the caller's text.
template <typename... Args>
void SignalDispatcher::BroadcastToAll(const std::string& kind)
{
    // The last value given, kept for "Reemit"; shared by the two slots.
    auto stored = std::make_shared<std::optional<std::tuple<std::decay_t<Args>...>>>();
    // Dereferences the optional unchecked, so both callers make sure it holds a value first.
    const auto all = [this, stored] {
        std::apply(
            [this](const auto&... values) {
                // The signature is spelled out because Invoke matches the holder's type exactly;
                // deducing it from the values would lose the reference in const std::string&.
                for (const Target& t : mTargets)
                    t.Invoke<void(Args...)>(values...);
            },
            **stored);
    };
    RegisterSlot<void(Args...)>(kind, [stored, all](Args... values) {
        // The value is stored before it is sent, since the sending lambda reads it from the store.
        stored->emplace(values...);
        all();
    });
    // Before the first value has arrived there is nothing to repeat, and the call does nothing.
    RegisterSlot<void()>("Reemit", [stored, all] {
        if (stored->has_value())
            all();
    });
}

// Binds each target to its slot once, copying the slot's type and holder so that later calls need
// no lookup by name. The owner must already have registered the slot. One target with an unknown
// slot or another signature makes the whole dispatcher fail with an exception.
void SignalDispatcher::ConnectTargets(std::int32_t type, const char* signature)
{
    for (Target& target : mTargets) {
        // A placeholder takes the type of its neighbours, so it fits a dispatcher of any kind.
        // Invoke returns early for it, before looking at the holder.
        if (target.mOwner == nullptr) {
            target.mType = type;
            target.mHolder = NoOpHolder(type);
            continue;
        }
        SignalSlotEntry entry;
        if (!target.mOwner->GetSlot(target.mSlotName, entry))
            KESTOVA_THROW("The SignalDispatcher " + mName + " cannot connect to unknown slot " + target.mSlotName +
                          " for component " + target.mComponentName);
        if (entry.mType != type)
            KESTOVA_THROW("The SignalDispatcher " + mName + " should connect to a slot " + signature +
                          " for component " + target.mComponentName);
        target.mType = entry.mType;
        target.mHolder = entry.mHolder;
        // The token lets Invoke notice that the owner has gone. Without it the copied holder would
        // still be called, although the component behind it no longer exists.
        target.mOwnerAlive = target.mOwner->GetLifetimeToken();
    }
}

// Used by the kinds that have no table. The test is on the number of pieces, so an "arguments"
// attribute that is present but empty is refused as well, because SplitArguments returns one piece
// for it.
void SignalDispatcher::CheckNoArguments() const
{
    if (!mArguments.empty())
        KESTOVA_THROW("SignalDispatcher " + mName + ": \"arguments\" are useless for slot " + mKind);
}

// Zero targets pass here, so the lambdas of these kinds have to cope with an empty list before
// they use front().
void SignalDispatcher::CheckAtMostOneTarget() const
{
    if (mTargets.size() > 1)
        KESTOVA_THROW("The SignalDispatcher " + mName + " cannot have more than one child for slot " + mKind);
}

// Guarantees that front() exists for the Drop kinds. A placeholder counts as a target and
// satisfies the check.
void SignalDispatcher::CheckExactlyOneTarget() const
{
    if (mTargets.size() != 1)
        KESTOVA_THROW("The SignalDispatcher " + mName + " must have exactly one child for slot " + mKind);
}

// With zeroRequired the count must be 0, otherwise it must not be 0. Negative counts can't get
// here, as the constructor throws for them.
void SignalDispatcher::CheckCount(bool zeroRequired) const
{
    if (zeroRequired && mGeneratedSlots != 0)
        KESTOVA_THROW("SignalDispatcher " + mName + ": slot " + mKind + " doesn't use 'nb-generated-slots' attribute.");
    if (!zeroRequired && mGeneratedSlots == 0)
        KESTOVA_THROW("SignalDispatcher " + mName + ": slot " + mKind + " requires a 'nb-generated-slots' attribute");
}

// Checks the whole table at build time, so Reindexed can convert an entry later without looking at
// its characters again.
void SignalDispatcher::CheckReindexArguments() const
{
    CheckAtMostOneTarget();
    if (mArguments.empty())
        KESTOVA_THROW("SignalDispatcher " + mName + ": must have an \"arguments\" attribute for slot " + mKind);
    for (const std::string& argument : mArguments) {
        if (!ArgumentValid(argument))
            KESTOVA_THROW("SignalDispatcher " + mName + ": bad argument \"" + argument + "\"  for " + mKind +
                          ". Expected integer or \"_\".");
    }
}

// Tells whether mTargets has an entry at this index and logs an error if not. The sign is tested
// before the cast, since a negative int would turn into a huge size_t.
bool SignalDispatcher::TargetIndexValid(int index) const
{
    if (index >= 0 && static_cast<std::size_t>(index) < mTargets.size())
        return true;
    CLog::LogMessage("gui", LOG_ERROR,
                     "The SignalDispatcher " + mName + " doesnt have children index " + std::to_string(index));
    return false;
}

// Looks the index up in the table. With arguments "3,_,1", index 0 gives 3, index 2 gives 1, index
// 1 returns true with an empty value, and index 3 is logged and returns false. Callers test both
// the return value and the optional, so "_" drops a call silently while a bad index leaves a log
// entry. The indexFirst flag changes nothing but the log text.
bool SignalDispatcher::Reindexed(int index, bool indexFirst, std::optional<int>& value) const
{
    // An empty target list is refused here too, which is what allows the Reindex lambdas to use
    // front() without a check of their own.
    if (index < 0 || static_cast<std::size_t>(index) >= mArguments.size() || mTargets.empty()) {
        // The index is widened with its sign and then printed as unsigned, so -1 appears in the
        // log as 18446744073709551615.
        CLog::LogMessage("gui", LOG_ERROR,
                         "Index " + std::to_string(static_cast<std::uint64_t>(static_cast<std::int64_t>(index))) +
                             " out of range for SignalDispatcher " + mName +
                             (indexFirst ? " in Reindex_IdxFirst mode." : " in Reindex mode."));
        return false;
    }
    const std::string& argument = mArguments[static_cast<std::size_t>(index)];
    if (argument == "_")
        value.reset();
    else
        value = static_cast<int>(std::stol(argument));
    return true;
}

// Combines the inputs and calls the targets only when the result differs from the last one. With
// And over two inputs, And_0(1) gives 0, which is sent because no result existed yet; And_1(1)
// gives 1, which is sent; And_1(5) leaves it at 1 and sends nothing.
void SignalDispatcher::Evaluate(bool isAnd, bool isVoid)
{
    const std::size_t count = static_cast<std::size_t>(mGeneratedSlots);
    // Starts from the neutral value, true for AND and false for OR, so that the inputs alone
    // decide.
    bool result = isAnd;
    for (std::size_t i = 0; i < count; ++i) {
        const bool on = mInputs[i] > 0;
        result = isAnd ? (result && on) : (result || on);
    }
    // The element after the inputs holds the previous result; InitLogic appends it.
    std::int32_t& last = mInputs[count];
    if (last != kNoResult && (last > 0) == result)
        return;
    // Recorded before the targets are called, so a target that calls back into an input slot is
    // compared with the new result and not with the old one.
    last = result ? 1 : 0;
    for (const Target& target : mTargets) {
        // Targets taking an int get both changes, to 1 and to 0. Void targets have no way to tell
        // them apart and are called only when the result becomes true.
        if (!isVoid)
            target.Invoke<void(int)>(result ? 1 : 0);
        else if (result)
            target.Invoke<void()>();
    }
}

// Sets up the And and Or kinds. Each generated index gets a plain and a negated slot, such as
// And_0 and AndNot_0; the void kinds use the same slot names as the int kinds.
void SignalDispatcher::InitLogic(bool isAnd, bool isVoid)
{
    CheckNoArguments();
    ConnectTargets(isVoid ? e_void_void : e_void_int, isVoid ? "void(void)" : "void(int)");
    CheckCount(false);
    if (mTargets.empty())
        KESTOVA_THROW("The SignalDispatcher " + mName + " must have at least one child for slot " + mKind);
    const std::string prefix = isAnd ? "And" : "Or";
    for (std::int32_t i = 0; i < mGeneratedSlots; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        // Both slots of an index write the same input, so the later call wins: And_0(1) followed
        // by AndNot_0(1) leaves input 0 off.
        RegisterSlot<void(int)>(prefix + "_" + std::to_string(i), [this, slot, isAnd, isVoid](int v) {
            mInputs[slot] = v;
            Evaluate(isAnd, isVoid);
        });
        RegisterSlot<void(int)>(prefix + "Not_" + std::to_string(i), [this, slot, isAnd, isVoid](int v) {
            mInputs[slot] = v == 0 ? 1 : 0;
            Evaluate(isAnd, isVoid);
        });
    }
    // All inputs start off, including those that will be driven through a Not slot, until their
    // first call. The extra element for the last result must come after the inputs, because
    // Evaluate finds it at index mGeneratedSlots.
    mInputs.assign(static_cast<std::size_t>(mGeneratedSlots), 0);
    mInputs.push_back(kNoResult);
}

// Compares the kind with each known name; a matching branch registers its slots and returns.
// Targets are connected with the signature they will be called with, which can differ from that of
// the dispatcher's own slot. The lambdas capture this and read mTargets when called, so the
// dispatcher must outlive every call to its slots.
void SignalDispatcher::InitSlots()
{
    const std::string& k = mKind;
    // The call's last parameter picks the target and is not passed on. TransfertIntToChildren(7,
    // 2) calls target 2 with 7.
    if (k == "TransfertVoidToChildren" || k == "TransfertIntToChildren" || k == "TransfertStringToChildren") {
        CheckNoArguments();
        if (k == "TransfertVoidToChildren") {
            ConnectTargets(e_void_void, "void(void)");
            RegisterSlot<void(int)>(k, [this](int index) {
                if (TargetIndexValid(index))
                    mTargets[static_cast<std::size_t>(index)].Invoke<void()>();
            });
        } else if (k == "TransfertIntToChildren") {
            ConnectTargets(e_void_int, "void(int)");
            RegisterSlot<void(int, int)>(k, [this](int value, int index) {
                if (TargetIndexValid(index))
                    mTargets[static_cast<std::size_t>(index)].Invoke<void(int)>(value);
            });
        } else {
            ConnectTargets(e_void_string, "void(string)");
            RegisterSlot<void(const std::string&, int)>(k, [this](const std::string& text, int index) {
                if (TargetIndexValid(index))
                    mTargets[static_cast<std::size_t>(index)].Invoke<void(const std::string&)>(text);
            });
        }
        return;
    }
    if (k == "Void_AddIdx" || k == "String_AddIdx" || k == "Double_AddIdx") {
        CheckNoArguments();
        CheckAtMostOneTarget();
        // Without a target the generated slots have nothing to call and do nothing.
        for (std::int32_t i = 0; i < mGeneratedSlots; ++i) {
            // The number in the slot name is also the int that is passed on, so Void_AddIdx_2
            // calls the target with 2. With a count of 0 no slot is registered.
            const std::string slot = k + "_" + std::to_string(i);
            if (k == "Void_AddIdx")
                RegisterSlot<void()>(slot, [this, i] {
                    if (!mTargets.empty())
                        mTargets.front().Invoke<void(int)>(static_cast<int>(i));
                });
            else if (k == "String_AddIdx")
                RegisterSlot<void(const std::string&)>(slot, [this, i](const std::string& text) {
                    if (!mTargets.empty())
                        mTargets.front().Invoke<void(const std::string&, int)>(text, static_cast<int>(i));
                });
            else
                RegisterSlot<void(double)>(slot, [this, i](double x) {
                    if (!mTargets.empty())
                        mTargets.front().Invoke<void(double, int)>(x, static_cast<int>(i));
                });
        }
        // Connecting after the registration works because the lambdas look at the target only when
        // they are called.
        if (k == "Void_AddIdx")
            ConnectTargets(e_void_int, "void(int)");
        else if (k == "String_AddIdx")
            ConnectTargets(e_void_string_int, "void(string,int)");
        else
            ConnectTargets(e_void_double_int, "void(double,int)");
        return;
    }
    if (k == "SignalAllVoid") {
        CheckNoArguments();
        ConnectTargets(e_void_void, "void(void)");
        // There is no value to keep, so unlike the other SignalAll kinds this one has no "Reemit"
        // slot.
        RegisterSlot<void()>(k, [this] {
            for (const Target& t : mTargets)
                t.Invoke<void()>();
        });
        return;
    }
    if (k == "SignalAllInt") {
        CheckNoArguments();
        ConnectTargets(e_void_int, "void(int)");
        BroadcastToAll<int>(k);
        return;
    }
    if (k == "SignalAllString") {
        CheckNoArguments();
        ConnectTargets(e_void_string, "void(string)");
        BroadcastToAll<const std::string&>(k);
        return;
    }
    if (k == "SignalAllDoubleDouble") {
        CheckNoArguments();
        ConnectTargets(e_void_double_double, "void(double, double)");
        BroadcastToAll<double, double>(k);
        return;
    }
    if (k == "SignalAllDouble") {
        CheckNoArguments();
        ConnectTargets(e_void_double, "void(double)");
        BroadcastToAll<double>(k);
        return;
    }
    if (k == "And" || k == "AndVoid" || k == "Or" || k == "OrVoid") {
        // The prefix test is true for And and AndVoid, and false for Or and OrVoid.
        InitLogic(k.rfind("And", 0) == 0, k == "AndVoid" || k == "OrVoid");
        return;
    }
    if (k == "ReindexVoid" || k == "ReindexInt1" || k == "ReindexInt2" || k == "ReindexString") {
        CheckReindexArguments();
        if (k == "ReindexVoid") {
            ConnectTargets(e_void_int, "void(int)");
            RegisterSlot<void(int)>(k, [this](int index) {
                std::optional<int> v;
                if (Reindexed(index, false, v) && v)
                    mTargets.front().Invoke<void(int)>(*v);
            });
        } else if (k == "ReindexInt1") {
            ConnectTargets(e_void_int_int, "void(int,int)");
            // The first parameter is translated and the second passed through. With arguments
            // "4,5", the call (1, 9) reaches the target as (5, 9).
            RegisterSlot<void(int, int)>(k, [this](int index, int value) {
                std::optional<int> v;
                if (Reindexed(index, true, v) && v)
                    mTargets.front().Invoke<void(int, int)>(*v, value);
            });
        } else if (k == "ReindexInt2") {
            ConnectTargets(e_void_int_int, "void(int,int)");
            // The mirror of ReindexInt1: here the second parameter is translated, so with
            // arguments "4,5" the call (9, 1) becomes (9, 5).
            RegisterSlot<void(int, int)>(k, [this](int value, int index) {
                std::optional<int> v;
                if (Reindexed(index, false, v) && v)
                    mTargets.front().Invoke<void(int, int)>(value, *v);
            });
        } else {
            ConnectTargets(e_void_string_int, "void(string,int)");
            RegisterSlot<void(const std::string&, int)>(k, [this](const std::string& text, int index) {
                std::optional<int> v;
                if (Reindexed(index, false, v) && v)
                    mTargets.front().Invoke<void(const std::string&, int)>(text, *v);
            });
        }
        return;
    }
    // These kinds let a signal with parameters drive a slot that takes none; the values are
    // discarded.
    if (k == "DropInt" || k == "DropIntInt" || k == "DropString") {
        CheckNoArguments();
        CheckExactlyOneTarget();
        ConnectTargets(e_void_void, "void()");
        CheckCount(true);
        if (k == "DropInt")
            RegisterSlot<void(int)>(k, [this](int) { mTargets.front().Invoke<void()>(); });
        else if (k == "DropIntInt")
            RegisterSlot<void(int, int)>(k, [this](int, int) { mTargets.front().Invoke<void()>(); });
        else
            RegisterSlot<void(const std::string&)>(k, [this](const std::string&) { mTargets.front().Invoke<void()>(); });
        return;
    }
    if (k == "DropStringInt") {
        ConnectTargets(e_void_void, "void()");
        CheckCount(true);
        // One registration per target: the slot table keeps the first one.
        for (std::size_t i = 0; i < mTargets.size(); ++i)
            RegisterSlot<void(const std::string&, int)>(k, [this, i](const std::string&, int) {
                mTargets[i].Invoke<void()>();
            });
        return;
    }
    // Reached only for a kind that none of the branches above handled, since each of them returns.
    KESTOVA_THROW("The SignalDispatcher " + mName + " cannot handle slot " + mKind);
}

// Targets are resolved while the node is read, so the components and actions they name must
// already be in the context. Any error throws, and the partly built dispatcher is destroyed with
// its unique_ptr.
std::unique_ptr<SignalDispatcher> SignalDispatcher::Create(XmlNode* node, const std::string& name,
                                                           BuilderContext& context)
{
    const std::optional<std::string> kind = RawAttribute(node, "slot_transfered");
    if (!kind)
        ThrowRequiredAttribute("slot_transfered", {});
    std::int32_t count = 0;
    if (const std::optional<double> value = GetOptionalNumberAttribute("nb-generated-slots", node, nullptr,
                                                                      context.mConstants)) {
        // Fractions are cut toward zero, so 3.9 gives 3 slots. The range test is written as a
        // negation so that NaN, for which both comparisons are false, is refused before the cast,
        // which would be undefined for it.
        const double truncated = std::trunc(*value);
        if (!(truncated >= -2147483648.0 && truncated <= 2147483647.0))
            KESTOVA_THROW("SignalDispatcher " + name + ": 'nb-generated-slots' out of range");
        count = static_cast<std::int32_t>(truncated);
    }
    std::vector<std::string> arguments;
    if (const std::optional<std::string> text = RawAttribute(node, "arguments"))
        arguments = SplitArguments(*text);
    const std::string dispatcherName = ReplaceAliases(name, context.mStringConstants);
    auto dispatcher = std::make_unique<SignalDispatcher>(dispatcherName, *kind, count, std::move(arguments));

    ForEachChildNodeWithConstants(
        node, context,
        [&](XmlNode* child) {
            const std::string element(child->name(), child->name_size());
            if (element != "target")
                KESTOVA_THROW("[SIGNAL DISPATCHER] Unknown node " + element);
            if (const std::optional<std::string> title = ConstAttribute(child, "title", context)) {
                Slots* owner = nullptr;
                const auto component = context.mComponents.find(*title);
                // Components take precedence over actions of the same name. A null component entry
                // is treated as not found, and the search goes on among the actions.
                if (component != context.mComponents.end() && component->second != nullptr) {
                    owner = component->second;
                } else {
                    const auto action = context.mActions.find(*title);
                    if (action == context.mActions.end())
                        KESTOVA_THROW("The SignalDispatcher target component " + *title + " has not been found.");
                    // An action need not have slots, so the cast may give null; that is reported
                    // separately from an unknown name.
                    owner = dynamic_cast<Slots*>(action->second);
                    if (owner == nullptr)
                        KESTOVA_THROW("The SignalDispatcher target component " + *title + " has no slots.");
                }
                dispatcher->AddTarget(owner, *title, RequiredConstAttribute(child, "slot", context));
            } else if (child->first_attribute() != nullptr) {
                // Attributes without a title are refused, so that a target whose title was
                // forgotten doesn't silently become a placeholder.
                KESTOVA_THROW("SignalDispatcher : a child with no title can't have any attributes");
            } else {
                dispatcher->AddTarget(nullptr, "", "");
            }
        },
        kNumericConstants);
    // Must follow the loop: the checks on the number of targets and the binding of their slots
    // need the full list.
    dispatcher->InitSlots();
    return dispatcher;
}

} // namespace Kestova::JuceKestovaLib::Actions
