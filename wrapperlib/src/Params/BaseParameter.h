#pragma once

// Parameter objects as the editor, presets, macros, MIDI code and parameter actions see them.
// Every change carries a controller id (its origin): 0 and 1 write a host parameter without the
// host's change notification, 6 announces a value that is shown but not stored, and every
// registered editor listener gets an even id of its own from 10 upward.

#include "wrapperlib/src/Params/ParamValue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace Kestova::WrapperLib {

// Origins with a fixed meaning to the parameter objects.
enum : std::int32_t
{
    kOriginHostDirect = 0,
    kOriginHostDirectSilent = 1,
    kOriginAction = 2,
    kOriginEngine = 3,
    kOriginDisplayOnly = 6,
};

class IParamListener
{
public:
    virtual ~IParamListener() = default;
    virtual void OnParamChanged(std::uint32_t paramId, const ParamValue& value, std::int32_t controllerId) = 0;
};

class ParamInterface
{
public:
    virtual ~ParamInterface() = default;
    virtual void AddListener(IParamListener* listener) = 0;
    virtual bool RemoveListener(IParamListener* listener) = 0;
    virtual const ParamValue& GetValue() const = 0;
    virtual const std::string& GetName() const = 0;
    virtual std::uint32_t GetId() const = 0;
    virtual float GetDefaultValue() const = 0;
    virtual unsigned GetType() const = 0;
    virtual std::size_t GetItemCount() const = 0;
};

// Item names a parameter reads in place: the descriptor set's list, which every instance of the
// process shares and which outlives every parameter made from it. Never copied per instance.
class SharedItemNames
{
public:
    explicit SharedItemNames(const std::vector<std::string>& names) : mNames(&names) {}
    const std::vector<std::string>& Get() const { return *mNames; }

private:
    const std::vector<std::string>* mNames;
};

// A parameter's name read in place from its descriptor, for the same reason and with the same
// lifetime as SharedItemNames; a rename gives the parameter a copy of its own.
class SharedName
{
public:
    explicit SharedName(const std::string& name) : mName(&name) {}
    const std::string& Get() const { return *mName; }

private:
    const std::string* mName;
};

// The common part of every parameter object. Not thread-safe: the controller makes every call
// on the message thread and listeners run synchronously inside the notification.
class BaseParameter : public ParamInterface
{
public:
    enum NotifyMode : int
    {
        kNotifyNever = 0,
        kNotifyAlways = 1,
        kNotifyIfChanged = 2,
    };

    BaseParameter(std::uint32_t id, std::string name, std::uint8_t type, std::vector<std::string> itemNames,
                  std::string unit, float defaultValue);
    BaseParameter(std::uint32_t id, SharedName name, std::uint8_t type, SharedItemNames itemNames, std::string unit,
                  float defaultValue);
    ~BaseParameter() override;

    void AddListener(IParamListener* listener) override;
    bool RemoveListener(IParamListener* listener) override;
    const std::string& GetName() const override { return mSharedName != nullptr ? *mSharedName : mName; }
    std::uint32_t GetId() const override { return mId; }
    float GetDefaultValue() const override { return mDefaultValue; }
    unsigned GetType() const override { return mType; }
    std::size_t GetItemCount() const override { return GetItemNames().size(); }

    virtual void NotifyListeners(std::int32_t controllerId);
    virtual void RegisterListener(IParamListener* listener) { AddListener(listener); }
    virtual void UnregisterListener(IParamListener* listener) { RemoveListener(listener); }
    // Run by SetValue after the value is stored.
    virtual void OnValueStored(const ParamValue& value, std::int32_t controllerId) = 0;
    virtual void SetName(const std::string& name)
    {
        mName = name;
        mSharedName = nullptr;
    }
    virtual void SetDefaultValue(float value) { mDefaultValue = value; }
    // Announces a value to every listener without storing it.
    virtual void NotifyListenersWithValue(const ParamValue& value, std::int32_t controllerId);

    void SetValue(const ParamValue& newValue, std::int32_t controllerId, NotifyMode notifyMode);

    const std::vector<std::string>& GetItemNames() const
    {
        return mSharedItemNames != nullptr ? *mSharedItemNames : mItemNames;
    }
    const std::string& GetUnit() const { return mUnit; }
    void SetUnit(std::string unit) { mUnit = std::move(unit); }
    bool IsChanged() const { return mChanged; }
    std::size_t GetListenerCount() const { return mListeners ? mListeners->size() : 0; }

protected:
    // Derived objects that keep their value elsewhere refresh it here before handing it out.
    mutable ParamValue mValue;

private:
    template <typename Call>
    void ForEachListener(const Call& call);

    // An instance makes thousands of these at start, most never listened to nor renamed: the
    // small fields share one word and the listener set is made with the first listener.
    std::uint32_t mId;
    std::uint8_t mType;
    bool mChanged = false;
    float mDefaultValue;
    std::string mName;
    // Set instead of mName until the first rename when the name is shared.
    const std::string* mSharedName = nullptr;
    std::unique_ptr<std::unordered_set<IParamListener*>> mListeners;
    std::vector<std::string> mItemNames;
    // Set instead of mItemNames when the names are shared.
    const std::vector<std::string>* mSharedItemNames = nullptr;
    std::string mUnit;
};

} // namespace Kestova::WrapperLib
