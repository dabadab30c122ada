// Named signals and slots: registration, on-demand creation, the connector's checks, connect and
// disconnect for every signature, and the messages each refusal logs.

#include "jucekestovalib/src/DeclarativeUI/Signals.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

using namespace Kestova::JuceKestovaLib::DeclarativeUI;

// An object with both registries whose on-demand hooks can be scripted.
class Owner : public Signals, public Slots
{
public:
    // Names in the order the hooks were asked for them, refused names included, so a test can tell
    // a lookup that found an entry from one that had to ask the owner.
    std::vector<std::string> createdSignals;
    std::vector<std::string> createdSlots;
    // When true, both hooks claim success without registering anything, which drives the lookup
    // into its "SHOULD NEVER HAPPEN" error.
    bool answerWithoutRegistering = false;

    // The name is recorded before any decision, so refusals are counted too. In the normal mode,
    // true is returned only after the signal has been registered under the requested name, because
    // the lookup treats true as a promise that the entry now exists.
    bool CreateSignal(const std::string& name) override
    {
        createdSignals.push_back(name);
        if (answerWithoutRegistering)
            return true;
        if (name == "Clicked") {
            RegisterSignal("Clicked", &clicked);
            return true;
        }
        return false;
    }
    bool CreateSlot(const std::string& name) override
    {
        createdSlots.push_back(name);
        if (answerWithoutRegistering)
            return true;
        if (name == "Count") {
            // The lambda captures this, so the slot may only be called while this Owner is alive.
            // The test that destroys a slot owner depends on that: a call arriving later would
            // increment a counter in freed memory.
            RegisterSlot<void()>("Count", [this] { ++counted; });
            return true;
        }
        return false;
    }

    // A member of the derived class is destroyed before its bases, so this signal is already gone
    // when the destructors of Signals and Slots run.
    Signal<void()> clicked;
    int counted = 0;
};

// Returned as a prvalue, the capture is constructed directly in the caller's variable and lasts as
// long as that variable. Both categories are needed: registration and lookup messages arrive under
// "internal", the connector's check errors under "description".
ZephTest::LogCapture Capture()
{
    return ZephTest::LogCapture({"internal", "description"});
}

// ---- every signature -------------------------------------------------------------------------

template <typename Signature>
struct ArgumentsOf;
// Decaying turns const std::string& into std::string, so the tuple owns its values instead of
// holding references. For void(const std::string&, int) it is std::tuple<std::string, int>; for
// void() it is the empty tuple.
template <typename... Args>
struct ArgumentsOf<void(Args...)>
{
    using Tuple = std::tuple<std::decay_t<Args>...>;
};

// The fixture holds no state; it exists only to carry the signature as TypeParam into the typed
// test.
template <typename Signature>
class EverySignature : public ::testing::Test
{
};
using AllSignatures =
    ::testing::Types<void(), void(int), void(int, int), void(int, float), void(const std::string&),
                     void(const std::string&, const std::string&), void(const std::string&, int),
                     void(const std::string&, int, int), void(double), void(double, double), void(double, int)>;
TYPED_TEST_SUITE(EverySignature, AllSignatures);

// Takes one signal and slot pair through its whole life and follows it by the call counter: 1
// after connecting, 2 after a refused duplicate, still 2 after disconnecting, 3 after connecting
// again.
TYPED_TEST(EverySignature, ConnectsEmitsRefusesTheDuplicateDisconnectsAndConnectsAgain)
{
    using Signature = TypeParam;
    auto log = Capture();
    Owner source;
    Owner target;
    Signal<Signature> signal;
    int calls = 0;
    source.RegisterSignal("Sig", &signal);
    // The generic variadic lambda accepts the arguments of every signature in the list, so one
    // slot body serves them all.
    target.RegisterSlot<Signature>("Slot", [&calls](auto&&...) { ++calls; });
    // The empty braces value-initialise each element, giving zeros and empty strings. The values
    // don't matter, since the slot only counts calls.
    const typename ArgumentsOf<Signature>::Tuple arguments{};
    // std::apply unpacks the tuple into the signal's call operator; with the empty tuple this is
    // simply signal().
    const auto emit = [&] { std::apply(signal, arguments); };

    SignalConnector connector(&source, &target);
    SignalSlotEntry signalEntry;
    SignalSlotEntry slotEntry;
    // The check resolves both names and fills the entries but must not connect anything: otherwise
    // the Connect that follows would be refused as a duplicate.
    ASSERT_TRUE(connector.CheckConnection("Sig", "Slot", signalEntry, slotEntry));
    EXPECT_EQ(signalEntry.mType, kSignatureCode<Signature>);
    EXPECT_EQ(slotEntry.mType, kSignatureCode<Signature>);

    ASSERT_TRUE(connector.Connect("Sig", "Slot"));
    emit();
    EXPECT_EQ(calls, 1);

    EXPECT_FALSE(connector.Connect("Sig", "Slot"));
    EXPECT_EQ(log.Count("[SignalConnector::Connect] connection already exists Sig"), 1u) << log.All();
    emit();
    EXPECT_EQ(calls, 2) << "the refused duplicate must not add a second call";

    // Disconnecting has to do two things: stop the calls, shown by the count staying at 2, and
    // forget the connection, shown by the second Disconnect failing and the later Connect being
    // accepted.
    EXPECT_TRUE(connector.Disconnect("Sig", "Slot"));
    emit();
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(connector.Disconnect("Sig", "Slot"));
    EXPECT_EQ(log.LevelOf("[SignalConnector::Disconnect] connection does not exist Sig"), "error") << log.All();

    EXPECT_TRUE(connector.Connect("Sig", "Slot"));
    emit();
    EXPECT_EQ(calls, 3);
}

// Registers one signal or slot of the given code on an owner.
void RegisterSignalOfCode(Owner& owner, std::int32_t code, const std::string& name,
                          std::vector<std::shared_ptr<void>>& keep)
{
    // Signature appears in no parameter and so can't be deduced, which is why the calls spell out
    // add.template operator()<...>(). RegisterSignal receives only a raw pointer, so keep must own
    // the signal for as long as it is used; shared_ptr<void> still deletes it as its real type.
    const auto add = [&]<typename Signature>() {
        auto signal = std::make_shared<Signal<Signature>>();
        owner.RegisterSignal(name, signal.get());
        keep.push_back(signal);
    };
    switch (code) {
    case 0: add.template operator()<void()>(); break;
    case 1: add.template operator()<void(int)>(); break;
    case 2: add.template operator()<void(int, int)>(); break;
    case 3: add.template operator()<void(int, float)>(); break;
    case 4: add.template operator()<void(const std::string&)>(); break;
    case 5: add.template operator()<void(const std::string&, const std::string&)>(); break;
    case 6: add.template operator()<void(const std::string&, int)>(); break;
    case 7: add.template operator()<void(const std::string&, int, int)>(); break;
    case 8: add.template operator()<void(double)>(); break;
    case 9: add.template operator()<void(double, double)>(); break;
    // Stands for code 10, and would also take any code above it, so a new signature needs its own
    // case here and in RegisterSlotOfCode.
    default: add.template operator()<void(double, int)>(); break;
    }
}

void RegisterSlotOfCode(Owner& owner, std::int32_t code, const std::string& name)
{
    const auto nothing = [](auto&&...) {};
    switch (code) {
    case 0: owner.RegisterSlot<void()>(name, nothing); break;
    case 1: owner.RegisterSlot<void(int)>(name, nothing); break;
    case 2: owner.RegisterSlot<void(int, int)>(name, nothing); break;
    case 3: owner.RegisterSlot<void(int, float)>(name, nothing); break;
    case 4: owner.RegisterSlot<void(const std::string&)>(name, nothing); break;
    case 5: owner.RegisterSlot<void(const std::string&, const std::string&)>(name, nothing); break;
    case 6: owner.RegisterSlot<void(const std::string&, int)>(name, nothing); break;
    case 7: owner.RegisterSlot<void(const std::string&, int, int)>(name, nothing); break;
    case 8: owner.RegisterSlot<void(double)>(name, nothing); break;
    case 9: owner.RegisterSlot<void(double, double)>(name, nothing); break;
    default: owner.RegisterSlot<void(double, int)>(name, nothing); break;
    }
}

// Tries each signal code against each different slot code. The names array is indexed by code, so
// its order must follow the codes and it needs an entry for every code below kSignalSlotTypeCount.
TEST(SignalConnector, EveryIncompatiblePairIsRefusedNamingBothTypes)
{
    const char* names[] = {"e_void_void",          "e_void_int",           "e_void_int_int",
                           "e_void_int_float",     "e_void_string",        "e_void_string_string",
                           "e_void_string_int",    "e_void_string_int_int", "e_void_double",
                           "e_void_double_double", "e_void_double_int"};
    for (std::int32_t signalCode = 0; signalCode < kSignalSlotTypeCount; ++signalCode) {
        EXPECT_STREQ(SignalSlotTypeName(signalCode), names[signalCode]);
        for (std::int32_t slotCode = 0; slotCode < kSignalSlotTypeCount; ++slotCode) {
            // Equal codes are compatible and would connect; the typed test covers them.
            if (slotCode == signalCode)
                continue;
            // A fresh log and fresh owners for each pair keep the expected count of one error
            // exact, and keep the reused names "Sig" and "Slot" from counting as second
            // registrations.
            auto log = Capture();
            Owner source;
            Owner target;
            std::vector<std::shared_ptr<void>> keep;
            RegisterSignalOfCode(source, signalCode, "Sig", keep);
            RegisterSlotOfCode(target, slotCode, "Slot");
            EXPECT_FALSE(SignalConnector(&source, &target).Connect("Sig", "Slot"));
            // For signal code 0 and slot code 1 this gives "The signal type e_void_void is not
            // compatible with the slot type e_void_int".
            const std::string expected = std::string("The signal type ") + names[signalCode] +
                                         " is not compatible with the slot type " + names[slotCode];
            const auto errors = log.Messages("description", "error");
            ASSERT_EQ(errors.size(), 1u) << signalCode << " -> " << slotCode << "\n" << log.All();
            EXPECT_NE(errors[0].find(expected), std::string::npos) << errors[0];
            // rfind with position 0 can match only at the start, so this is a prefix test. The
            // next expectation shows that the refusal is logged by CheckConnection, although the
            // test called Connect.
            EXPECT_EQ(errors[0].rfind("DeclarativeUI/Signals:", 0), 0u) << errors[0];
            EXPECT_NE(errors[0].find(" [ Kestova::JuceKestovaLib::DeclarativeUI::SignalConnector::CheckConnection ] "),
                      std::string::npos)
                << errors[0];
        }
    }
}

// ---- registration and lookup -----------------------------------------------------------------

TEST(SignalRegistry, ASecondRegistrationKeepsTheFirstAndWarns)
{
    auto log = Capture();
    Owner source;
    Owner target;
    std::vector<std::string> texts;
    target.RegisterSlot<void(const std::string&)>("SetText", [&](const std::string& t) { texts.push_back("first " + t); });
    target.RegisterSlot<void(const std::string&)>("SetText", [&](const std::string& t) { texts.push_back("second " + t); });
    // A different signature doesn't make it a different slot: the name alone decides. Had this
    // replaced the entry, the string signal below could no longer connect to "SetText".
    target.RegisterSlot<void(int)>("SetText", [](int) {});
    Signal<void(const std::string&)> first;
    Signal<void(const std::string&)> second;
    source.RegisterSignal("TextChanged", &first);
    source.RegisterSignal("TextChanged", &second);

    EXPECT_EQ(log.Messages("internal", "warning"),
              (std::vector<std::string>{"[RegisterSlot] slot is registered for the second time : SetText",
                                        "[RegisterSlot] slot is registered for the second time : SetText",
                                        "[RegisterSignal] signal is registered for the second time : TextChanged"}));
    ASSERT_TRUE(SignalConnector(&source, &target).Connect("TextChanged", "SetText"));
    first("a");
    // The second signal was refused at registration, so it has no connection and adds nothing to
    // texts.
    second("b");
    EXPECT_EQ(texts, std::vector<std::string>{"first a"});
}

TEST(SignalRegistry, ASlotNamedByAViewIsRegisteredUnderThatTextAlone)
{
    auto log = Capture();
    Owner source;
    Owner target;
    const std::string names = "SetValue,SetText";
    // The view covers the 8 characters "SetValue", but the character after them is a comma, not a
    // terminator. Code that read the name as a C string would register "SetValue,SetText" and the
    // lookup below would miss it.
    const std::string_view first = std::string_view(names).substr(0, 8);
    std::vector<double> values;
    target.RegisterSlot<void(double)>(first, [&](double v) { values.push_back(v); });
    // A second registration through the other forms names the same slot.
    target.RegisterSlot<void(double)>(std::string("SetValue"), [&](double) { values.push_back(-1.0); });
    target.RegisterSlot<void(double)>("SetValue", [&](double) { values.push_back(-2.0); });
    SignalSlotEntry entry;
    ASSERT_TRUE(target.GetSlot("SetValue", entry));
    EXPECT_EQ(entry.mName, "SetValue");
    EXPECT_EQ(entry.mType, e_void_double);
    EXPECT_EQ(target.createdSlots, std::vector<std::string>{}) << "found without asking the owner";

    Signal<void(double)> changed;
    source.RegisterSignal("Changed", &changed);
    ASSERT_TRUE(SignalConnector(&source, &target).Connect("Changed", "SetValue"));
    // 0.25 is exact in binary, so comparing the doubles for equality is sound. A result of -1 or
    // -2 would mean that a later registration had replaced the first.
    changed(0.25);
    EXPECT_EQ(values, std::vector<double>{0.25});
    EXPECT_EQ(log.Messages("internal", "warning"),
              (std::vector<std::string>{"[RegisterSlot] slot is registered for the second time : SetValue",
                                        "[RegisterSlot] slot is registered for the second time : SetValue"}));
}

// The first lookup of "Count" makes the owner register it and the second finds the entry, so
// createdSlots holds one name after two calls. Creation on demand is silent; only a name the owner
// refuses leaves a warning.
TEST(SignalRegistry, UnknownNamesAreOfferedToTheOwnerOnce)
{
    auto log = Capture();
    Owner owner;
    SignalSlotEntry entry;
    ASSERT_TRUE(owner.GetSlot("Count", entry));
    ASSERT_TRUE(owner.GetSlot("Count", entry));
    EXPECT_EQ(owner.createdSlots, std::vector<std::string>{"Count"});
    EXPECT_EQ(entry.mType, e_void_void);
    ASSERT_TRUE(owner.GetSignal("Clicked", entry));
    EXPECT_EQ(entry.mName, "Clicked");
    EXPECT_TRUE(log.Lines().empty()) << log.All();

    EXPECT_FALSE(owner.GetSlot("Nope", entry));
    EXPECT_FALSE(owner.GetSignal("Nada", entry));
    const auto warnings = log.Messages("internal", "warning");
    ASSERT_EQ(warnings.size(), 2u) << log.All();
    EXPECT_NE(warnings[0].find("[ Kestova::JuceKestovaLib::DeclarativeUI::Slots::GetSlot ] this slot has not been created: Nope"),
              std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[1].find("[ Kestova::JuceKestovaLib::DeclarativeUI::Signals::GetSignal ] this signal has not been created: Nada"),
              std::string::npos)
        << warnings[1];
}

// Contrast with a plain refusal: a hook returning false leads to a warning, while one returning
// true with no entry behind it leads to an error. The lookup fails either way.
TEST(SignalRegistry, AnOwnerThatClaimsANameWithoutRegisteringItIsAnError)
{
    auto log = Capture();
    Owner owner;
    owner.answerWithoutRegistering = true;
    SignalSlotEntry entry;
    EXPECT_FALSE(owner.GetSignal("Ghost", entry));
    EXPECT_FALSE(owner.GetSlot("Ghost", entry));
    EXPECT_EQ(log.Count("SHOULD NEVER HAPPEN - this signal is not registered: Ghost"), 1u) << log.All();
    EXPECT_EQ(log.Count("SHOULD NEVER HAPPEN - this slot is not registered: Ghost"), 1u) << log.All();
    EXPECT_EQ(log.Messages("internal", "error").size(), 2u) << log.All();
}

// ---- the connector ---------------------------------------------------------------------------

TEST(SignalConnector, AMissingNameLogsTheLookupAndTheCheck)
{
    // Each failed Connect leaves two lines in a fixed order, the lookup's warning and then the
    // check's error, hence four in total. In the second call "Clicked" is created on demand
    // without a message, so only the slot is reported.
    auto log = Capture();
    Owner source;
    Owner target;
    EXPECT_FALSE(SignalConnector(&source, &target).Connect("Nope", "Count"));
    EXPECT_FALSE(SignalConnector(&source, &target).Connect("Clicked", "Nada"));
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 4u) << log.All();
    EXPECT_EQ(lines[0].level, "warning");
    EXPECT_NE(lines[0].message.find("this signal has not been created: Nope"), std::string::npos);
    EXPECT_EQ(lines[1].category, "description");
    EXPECT_EQ(lines[1].level, "error");
    EXPECT_NE(lines[1].message.find("The signal Nope does not exist in this component"), std::string::npos);
    EXPECT_NE(lines[2].message.find("this slot has not been created: Nada"), std::string::npos);
    EXPECT_NE(lines[3].message.find("The slot Nada does not exist in this component"), std::string::npos);
}

TEST(SignalConnector, OneSignalCallsItsSlotsInConnectionOrder)
{
    Owner source;
    Owner first;
    Owner second;
    std::vector<std::string> order;
    Signal<void(int)> changed;
    source.RegisterSignal("Changed", &changed);
    first.RegisterSlot<void(int)>("A", [&](int v) { order.push_back("first.A " + std::to_string(v)); });
    first.RegisterSlot<void(int)>("B", [&](int v) { order.push_back("first.B " + std::to_string(v)); });
    second.RegisterSlot<void(int)>("A", [&](int v) { order.push_back("second.A " + std::to_string(v)); });

    // The connections are made in an order that matches neither the slot names nor the order of
    // registration, so the expected sequence can only come from the order of connecting.
    ASSERT_TRUE(SignalConnector(&source, &second).Connect("Changed", "A"));
    ASSERT_TRUE(SignalConnector(&source, &first).Connect("Changed", "B"));
    ASSERT_TRUE(SignalConnector(&source, &first).Connect("Changed", "A"));
    changed(7);
    EXPECT_EQ(order, (std::vector<std::string>{"second.A 7", "first.B 7", "first.A 7"}));
    // The table belongs to the signal's owner. Slot "A" on two different owners counts as two
    // connections, not as a duplicate.
    EXPECT_EQ(source.GetConnectionTable().size(), 3u);
}

TEST(SignalConnector, ASlotOwnerDestroyedFirstIsNoLongerCalled)
{
    Owner source;
    Signal<void()> ping;
    source.RegisterSignal("Ping", &ping);
    int survivorCalls = 0;
    Owner survivor;
    survivor.RegisterSlot<void()>("Count", [&] { ++survivorCalls; });
    ASSERT_TRUE(SignalConnector(&source, &survivor).Connect("Ping", "Count"));
    {
        auto doomed = std::make_unique<Owner>();
        // Here "Count" comes from the doomed owner's CreateSlot hook, whereas the survivor
        // registered its own slot of that name, which is why its calls show up in survivorCalls
        // and not in counted.
        ASSERT_TRUE(SignalConnector(&source, doomed.get()).Connect("Ping", "Count"));
        ping();
        EXPECT_EQ(doomed->counted, 1);
    }
    // The doomed owner's slot wrote into the owner itself: calling it now would write freed memory.
    ping();
    // One call from the ping inside the block and one from the ping after it: losing the doomed
    // owner must not disturb the connection made before it.
    EXPECT_EQ(survivorCalls, 2);
}

TEST(SignalConnector, ADestroyedSignalDropsItsConnections)
{
    Owner target;
    auto source = std::make_unique<Owner>();
    // Neither name is registered beforehand, so this Connect has both owners create their ends on
    // demand.
    ASSERT_TRUE(SignalConnector(source.get(), &target).Connect("Clicked", "Count"));
    source->clicked();
    EXPECT_EQ(target.counted, 1);
    source.reset(); // its signal and connection table go; nothing to disconnect by hand
    EXPECT_EQ(target.counted, 1);
}

} // namespace
