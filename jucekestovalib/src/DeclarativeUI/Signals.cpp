/*
 * Keeps named signals and slots in per-object registries and joins them by name at run time. A
 * connection request first passes CheckConnection, which fetches a copy of both entries, letting
 * each owner create a missing one, and compares their signature codes. A switch then turns the
 * code back into a C++ signature, so that ConnectTyped can unpack the type-erased holders and call
 * boost. The resulting connection is stored in the signal owner's table, which is also where
 * duplicates are detected and where Disconnect finds what to undo.
 */
#include "jucekestovalib/src/DeclarativeUI/Signals.h"

#include "basictools/log/Log.h"
#include "basictools/log/LogForms.h"

#include <array>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

namespace {

constexpr const char* kSignalsFile = "DeclarativeUI/Signals";

// A macro rather than a function, so that __LINE__ is the line of the log call. The operation must
// be a string literal, since it is joined to the namespace prefix by literal concatenation.
#define SIGNALS_LOCATION(operation)                                                                 \
    ::Kestova::LogForms::Location { kSignalsFile, __LINE__, "Kestova::JuceKestovaLib::DeclarativeUI::" operation }

// Indexed by signature code, so the order must follow SignalSlotType. A signature added to the
// count but not here would still compile and leave a null pointer in the last element.
constexpr std::array<const char*, kSignalSlotTypeCount> kTypeNames = {
    "e_void_void",          "e_void_int",        "e_void_int_int",        "e_void_int_float",
    "e_void_string",        "e_void_string_string", "e_void_string_int", "e_void_string_int_int",
    "e_void_double",        "e_void_double_double", "e_void_double_int",
};

} // namespace

const char* SignalSlotTypeName(std::int32_t code)
{
    // Entries start with code -1, which gives "unknown". The test comes before the cast because a
    // negative code would become a huge index.
    if (code < 0 || code >= kSignalSlotTypeCount)
        return "unknown";
    return kTypeNames[static_cast<std::size_t>(code)];
}

// Strict ordering for the connection map: the first differing field decides. Two keys are
// equivalent when both owners and both names match, which is what makes a repeated connection
// detectable.
bool ConnectionKey::operator<(const ConnectionKey& other) const
{
    // The built-in < on pointers to unrelated objects has no guaranteed order; std::less has one.
    const std::less<const void*> before;
    if (mSignalOwner != other.mSignalOwner)
        return before(mSignalOwner, other.mSignalOwner);
    if (const int order = mSignalName.compare(other.mSignalName); order != 0)
        return order < 0;
    if (mSlotOwner != other.mSlotOwner)
        return before(mSlotOwner, other.mSlotOwner);
    return mSlotName.compare(other.mSlotName) < 0;
}

// ---- Signals ---------------------------------------------------------------------------------

Signals::Signals() = default;
Signals::~Signals() = default;

// The base class knows no names; false makes GetSignal report the lookup as failed.
bool Signals::CreateSignal(const std::string&)
{
    return false;
}

// The pointer refers into the map. Rehashing leaves it valid, as unordered_map keeps its elements
// in place.
const SignalSlotEntry* Signals::Find(const std::string& name) const
{
    const auto found = mSignals.find(name);
    return found == mSignals.end() ? nullptr : &found->second;
}

void Signals::InsertSignal(SignalSlotEntry entry)
{
    if (Find(entry.mName) != nullptr) {
        CLog::LogMessage("internal", LOG_WARNING, "[RegisterSignal] signal is registered for the second time : ",
                         entry.mName);
        return;
    }
    // The key needs its own copy, because the entry, name included, is moved into the map.
    std::string name = entry.mName;
    mSignals.emplace(std::move(name), std::move(entry));
}

// Looks up, lets the owner create, then looks up again. On false, `entry` is left as the caller
// passed it.
bool Signals::GetSignal(const std::string& name, SignalSlotEntry& entry)
{
    if (const SignalSlotEntry* found = Find(name)) {
        entry = *found;
        return true;
    }
    if (!CreateSignal(name)) {
        CLog::LogMessage("internal", LOG_WARNING, SIGNALS_LOCATION("Signals::GetSignal"),
                         "this signal has not been created: ", name);
        return false;
    }
    // CreateSignal returns just a flag, so the entry it registered has to be fetched. An override
    // that returns true without registering this exact name ends in the error below.
    if (const SignalSlotEntry* found = Find(name)) {
        entry = *found;
        return true;
    }
    CLog::LogMessage("internal", LOG_ERROR, SIGNALS_LOCATION("Signals::GetSignal"),
                     "SHOULD NEVER HAPPEN - this signal is not registered: ", name);
    return false;
}

// ---- Slots -----------------------------------------------------------------------------------

Slots::Slots() : mLifetimeToken(std::make_shared<char>(0)) {}
// Releases the token at the latest here, but by then the derived parts are already destroyed;
// hence ExpireSlotConnections for derived destructors.
Slots::~Slots() = default;

bool Slots::CreateSlot(const std::string&)
{
    return false;
}

const SignalSlotEntry* Slots::Find(const std::string& name) const
{
    const auto found = mSlots.find(name);
    return found == mSlots.end() ? nullptr : &found->second;
}

void Slots::InsertSlot(SignalSlotEntry entry)
{
    if (Find(entry.mName) != nullptr) {
        CLog::LogMessage("internal", LOG_WARNING, "[RegisterSlot] slot is registered for the second time : ",
                         entry.mName);
        return;
    }
    std::string name = entry.mName;
    mSlots.emplace(std::move(name), std::move(entry));
}

// Works as GetSignal does, but the copied holder contains the callable itself, not a pointer to
// it.
bool Slots::GetSlot(const std::string& name, SignalSlotEntry& entry)
{
    if (const SignalSlotEntry* found = Find(name)) {
        entry = *found;
        return true;
    }
    if (!CreateSlot(name)) {
        CLog::LogMessage("internal", LOG_WARNING, SIGNALS_LOCATION("Slots::GetSlot"),
                         "this slot has not been created: ", name);
        return false;
    }
    if (const SignalSlotEntry* found = Find(name)) {
        entry = *found;
        return true;
    }
    CLog::LogMessage("internal", LOG_ERROR, SIGNALS_LOCATION("Slots::GetSlot"),
                     "SHOULD NEVER HAPPEN - this slot is not registered: ", name);
    return false;
}

// ---- SignalConnector -------------------------------------------------------------------------

SignalConnector::SignalConnector(Signals* signalOwner, Slots* slotOwner)
    : mSignalOwner(signalOwner), mSlotOwner(slotOwner)
{
}

// Connections stay in force after the connector is gone, since the signal owner's table holds
// them.
SignalConnector::~SignalConnector() = default;

// May register names as a side effect, even when the check then fails. After true both owners are
// known to be non-null, which the later steps rely on when they dereference them.
bool SignalConnector::CheckConnection(const std::string& signalName, const std::string& slotName,
                                      SignalSlotEntry& signalEntry, SignalSlotEntry& slotEntry)
{
    if (mSignalOwner == nullptr || !mSignalOwner->GetSignal(signalName, signalEntry)) {
        CLog::LogMessage("description", LOG_ERROR, SIGNALS_LOCATION("SignalConnector::CheckConnection"),
                         "The signal ", signalName, " does not exist in this component");
        return false;
    }
    if (mSlotOwner == nullptr || !mSlotOwner->GetSlot(slotName, slotEntry)) {
        CLog::LogMessage("description", LOG_ERROR, SIGNALS_LOCATION("SignalConnector::CheckConnection"),
                         "The slot ", slotName, " does not exist in this component");
        return false;
    }
    // Codes must be equal; no argument conversion is tried. An e_void_int signal (1) with an
    // e_void_double slot (8) is refused.
    if (signalEntry.mType != slotEntry.mType) {
        CLog::LogMessage("description", LOG_ERROR, SIGNALS_LOCATION("SignalConnector::CheckConnection"),
                         "The signal type ", SignalSlotTypeName(signalEntry.mType),
                         " is not compatible with the slot type ", SignalSlotTypeName(slotEntry.mType));
        return false;
    }
    return true;
}

// Connect and Disconnect both build keys here, so a different connector for the same owners and
// names finds the same connection.
ConnectionKey SignalConnector::MakeKey(const SignalSlotEntry& signalEntry, const SignalSlotEntry& slotEntry) const
{
    return ConnectionKey{mSignalOwner, signalEntry.mName, mSlotOwner, slotEntry.mName};
}

template <typename Signature>
bool SignalConnector::ConnectTyped(const SignalSlotEntry& signalEntry, const SignalSlotEntry& slotEntry)
{
    // Another held type throws boost::bad_any_cast; it cannot happen once the codes agree, since
    // only the registration of this signature stores this code.
    Signal<Signature>* signal = boost::any_cast<Signal<Signature>*>(signalEntry.mHolder);
    // Reached when a null signal pointer was registered: the cast succeeds and yields null.
    if (signal == nullptr) {
        CLog::LogMessage("internal", LOG_ERROR, "[SignalConnector::Connect] any_cast<boost::signals2::signal<??? *> failed ");
        return false;
    }
    std::function<Signature> callable = boost::any_cast<std::function<Signature>>(slotEntry.mHolder);
    // An empty std::function would connect, then throw std::bad_function_call at emission.
    if (!callable) {
        CLog::LogMessage("internal", LOG_ERROR, "[SignalConnector::Connect] any_cast<boost::signals2::slot<??? *> failed ");
        return false;
    }
    ConnectionTable& table = mSignalOwner->GetConnectionTable();
    ConnectionKey key = MakeKey(signalEntry, slotEntry);
    // Boost would accept the same slot twice and call it twice per emission, so the table is
    // searched before connecting.
    if (table.find(key) != table.end()) {
        CLog::LogMessage("internal", LOG_ERROR, "[SignalConnector::Connect] connection already exists ",
                         signalEntry.mName);
        return false;
    }
    typename Signal<Signature>::slot_type slot(std::move(callable));
    // Must be set before connect, which copies the slot. Boost locks the token during each call
    // and drops the slot once it has expired.
    slot.track_foreign(mSlotOwner->GetLifetimeToken());
    table.emplace(std::move(key), signal->connect(slot));
    return true;
}

bool SignalConnector::Connect(const std::string& signalName, const std::string& slotName)
{
    SignalSlotEntry signalEntry;
    SignalSlotEntry slotEntry;
    if (!CheckConnection(signalName, slotName, signalEntry, slotEntry))
        return false;
    // Both codes are equal by now, so one switch serves both entries; code 7, for example, selects
    // void(const std::string&, int, int). A new signature needs a case here too, otherwise it
    // falls to the default and is refused.
    switch (signalEntry.mType) {
    case e_void_void: return ConnectTyped<void()>(signalEntry, slotEntry);
    case e_void_int: return ConnectTyped<void(int)>(signalEntry, slotEntry);
    case e_void_int_int: return ConnectTyped<void(int, int)>(signalEntry, slotEntry);
    case e_void_int_float: return ConnectTyped<void(int, float)>(signalEntry, slotEntry);
    case e_void_string: return ConnectTyped<void(const std::string&)>(signalEntry, slotEntry);
    case e_void_string_string:
        return ConnectTyped<void(const std::string&, const std::string&)>(signalEntry, slotEntry);
    case e_void_string_int: return ConnectTyped<void(const std::string&, int)>(signalEntry, slotEntry);
    case e_void_string_int_int: return ConnectTyped<void(const std::string&, int, int)>(signalEntry, slotEntry);
    case e_void_double: return ConnectTyped<void(double)>(signalEntry, slotEntry);
    case e_void_double_double: return ConnectTyped<void(double, double)>(signalEntry, slotEntry);
    case e_void_double_int: return ConnectTyped<void(double, int)>(signalEntry, slotEntry);
    default:
        CLog::LogMessage("description", LOG_ERROR, SIGNALS_LOCATION("SignalConnector::Connect"),
                         "This signal type does not exist");
        return false;
    }
}

bool SignalConnector::DisconnectEntries(const SignalSlotEntry& signalEntry, const SignalSlotEntry& slotEntry)
{
    ConnectionTable& table = mSignalOwner->GetConnectionTable();
    const auto found = table.find(MakeKey(signalEntry, slotEntry));
    if (found == table.end()) {
        CLog::LogMessage("internal", LOG_ERROR, "[SignalConnector::Disconnect] connection does not exist ",
                         signalEntry.mName);
        return false;
    }
    // Must precede the erase: destroying a boost connection object does not disconnect it, so the
    // slot would keep running with no record left to remove it by.
    found->second.disconnect();
    table.erase(found);
    return true;
}

// Resolves the names through the same check as Connect, so unknown names are offered to the owners
// here as well.
bool SignalConnector::Disconnect(const std::string& signalName, const std::string& slotName)
{
    SignalSlotEntry signalEntry;
    SignalSlotEntry slotEntry;
    if (!CheckConnection(signalName, slotName, signalEntry, slotEntry))
        return false;
    if (signalEntry.mType < 0 || signalEntry.mType >= kSignalSlotTypeCount) {
        CLog::LogMessage("description", LOG_ERROR, SIGNALS_LOCATION("SignalConnector::Disconnect"),
                         "This signal type does not exist");
        return false;
    }
    return DisconnectEntries(signalEntry, slotEntry);
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
