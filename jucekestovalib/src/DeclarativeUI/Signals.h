#pragma once

// Named signals and slots. An object that announces events keeps a registry of named signals
// (Signals), an object that reacts keeps a registry of named slots (Slots), and a
// SignalConnector joins one signal to one slot by name when both carry the same signature.
// Names are registered on demand: a lookup of an unknown name first asks the owner's
// CreateSignal / CreateSlot. Message thread only; nothing here locks (the boost signal guards
// its own slot list).

#include <boost/any.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

// The closed set of signatures; a signal joins a slot only when their codes are equal.
enum SignalSlotType : std::int32_t
{
    e_void_void = 0,
    e_void_int = 1,
    e_void_int_int = 2,
    e_void_int_float = 3,
    e_void_string = 4,
    e_void_string_string = 5,
    e_void_string_int = 6,
    e_void_string_int_int = 7,
    e_void_double = 8,
    e_void_double_double = 9,
    e_void_double_int = 10,
};
using SignalType = SignalSlotType;
inline constexpr std::int32_t kSignalSlotTypeCount = 11;

// The enumerator's name of a code, as messages print it; "unknown" outside 0..10.
const char* SignalSlotTypeName(std::int32_t code);

namespace SignalsDetail {
template <typename Signature>
struct CodeOf;
template <> struct CodeOf<void()> : std::integral_constant<std::int32_t, e_void_void> {};
template <> struct CodeOf<void(int)> : std::integral_constant<std::int32_t, e_void_int> {};
template <> struct CodeOf<void(int, int)> : std::integral_constant<std::int32_t, e_void_int_int> {};
template <> struct CodeOf<void(int, float)> : std::integral_constant<std::int32_t, e_void_int_float> {};
template <> struct CodeOf<void(const std::string&)> : std::integral_constant<std::int32_t, e_void_string> {};
template <>
struct CodeOf<void(const std::string&, const std::string&)>
    : std::integral_constant<std::int32_t, e_void_string_string> {};
template <>
struct CodeOf<void(const std::string&, int)> : std::integral_constant<std::int32_t, e_void_string_int> {};
template <>
struct CodeOf<void(const std::string&, int, int)> : std::integral_constant<std::int32_t, e_void_string_int_int> {};
template <> struct CodeOf<void(double)> : std::integral_constant<std::int32_t, e_void_double> {};
template <> struct CodeOf<void(double, double)> : std::integral_constant<std::int32_t, e_void_double_double> {};
template <> struct CodeOf<void(double, int)> : std::integral_constant<std::int32_t, e_void_double_int> {};
} // namespace SignalsDetail

// The signature code of one of the eleven signatures (a compile error for any other).
template <typename Signature>
inline constexpr std::int32_t kSignatureCode = SignalsDetail::CodeOf<Signature>::value;

// The signal type of each signature: the default combiner, nothing returned.
template <typename Signature>
using Signal = boost::signals2::signal<Signature>;

// One registered name. For a signal the holder keeps a Signal<Signature>* (not owned); for a
// slot a std::function<Signature> by value.
struct SignalSlotEntry
{
    std::string mName;
    std::int32_t mType = -1;
    boost::any mHolder;
};

class Signals;
class Slots;

// Identifies one connection made through a SignalConnector; compared field by field, pointers
// by address, names byte-wise.
struct ConnectionKey
{
    const Signals* mSignalOwner = nullptr;
    std::string mSignalName;
    const Slots* mSlotOwner = nullptr;
    std::string mSlotName;

    bool operator<(const ConnectionKey& other) const;
};

using ConnectionTable = std::map<ConnectionKey, boost::signals2::connection>;

class Signals
{
public:
    Signals();
    virtual ~Signals();
    Signals(const Signals&) = delete;
    Signals& operator=(const Signals&) = delete;

    // The registering object owns `signal` and keeps it alive as long as this registry. A second
    // registration of a name keeps the first and logs a warning.
    template <typename Signature>
    void RegisterSignal(const std::string& name, Signal<Signature>* signal)
    {
        InsertSignal(SignalSlotEntry{name, kSignatureCode<Signature>, boost::any(signal)});
    }

    // Copies the named entry into `entry`; an unknown name is first offered to CreateSignal.
    bool GetSignal(const std::string& name, SignalSlotEntry& entry);

    // Hook through which an owner registers a signal when it is first asked for; true when the
    // owner knows the name.
    virtual bool CreateSignal(const std::string& name);

    // Connections made from this owner's signals, by key.
    ConnectionTable& GetConnectionTable() { return mConnections; }

private:
    void InsertSignal(SignalSlotEntry entry);
    const SignalSlotEntry* Find(const std::string& name) const;

    std::unordered_map<std::string, SignalSlotEntry> mSignals;
    ConnectionTable mConnections;
};

class Slots
{
public:
    Slots();
    virtual ~Slots();
    Slots(const Slots&) = delete;
    Slots& operator=(const Slots&) = delete;

    // A second registration of a name keeps the first and logs a warning.
    template <typename Signature>
    void RegisterSlot(const std::string& name, std::function<Signature> callable)
    {
        InsertSlot(SignalSlotEntry{name, kSignatureCode<Signature>, boost::any(std::move(callable))});
    }
    // The same for a name held as a view (a table of names, a part of a longer text); a literal
    // takes the form below, which either other form would make ambiguous.
    template <typename Signature>
    void RegisterSlot(std::string_view name, std::function<Signature> callable)
    {
        RegisterSlot<Signature>(std::string(name), std::move(callable));
    }
    template <typename Signature>
    void RegisterSlot(const char* name, std::function<Signature> callable)
    {
        RegisterSlot<Signature>(std::string(name), std::move(callable));
    }

    // Copies the named entry into `entry`; an unknown name is first offered to CreateSlot.
    bool GetSlot(const std::string& name, SignalSlotEntry& entry);

    // Hook through which an owner registers a slot when it is first asked for; true when the
    // owner knows the name.
    virtual bool CreateSlot(const std::string& name);

    // Connections into this owner's slots hold this token weakly: once the owner expires them
    // (its destructor), emitting a connected signal skips them instead of calling into a dead
    // object.
    std::weak_ptr<void> GetLifetimeToken() const { return mLifetimeToken; }

protected:
    // Call first in a derived destructor: its slots stop being called from then on.
    void ExpireSlotConnections() { mLifetimeToken.reset(); }

private:
    void InsertSlot(SignalSlotEntry entry);
    const SignalSlotEntry* Find(const std::string& name) const;

    std::unordered_map<std::string, SignalSlotEntry> mSlots;
    std::shared_ptr<void> mLifetimeToken;
};

// Joins named signals of one owner to named slots of another. Built on the stack for one pair of
// objects and thrown away afterwards; owns neither.
class SignalConnector
{
public:
    SignalConnector(Signals* signalOwner, Slots* slotOwner);
    virtual ~SignalConnector();

    // Both names exist on their owners and carry the same signature code; each failure logs why.
    bool CheckConnection(const std::string& signalName, const std::string& slotName, SignalSlotEntry& signalEntry,
                         SignalSlotEntry& slotEntry);
    // True when a new connection was made; the slot runs after those connected earlier.
    bool Connect(const std::string& signalName, const std::string& slotName);
    // True when an existing connection was removed; the pair may then be connected again.
    bool Disconnect(const std::string& signalName, const std::string& slotName);

private:
    template <typename Signature>
    bool ConnectTyped(const SignalSlotEntry& signalEntry, const SignalSlotEntry& slotEntry);
    bool DisconnectEntries(const SignalSlotEntry& signalEntry, const SignalSlotEntry& slotEntry);
    ConnectionKey MakeKey(const SignalSlotEntry& signalEntry, const SignalSlotEntry& slotEntry) const;

    Signals* mSignalOwner;
    Slots* mSlotOwner;
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
