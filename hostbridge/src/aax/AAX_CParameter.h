/*
 * Splits a parameter into an untyped base, which stores the normalized value, and a typed
 * template, which computes the real value on demand. The host's value enters through
 * SetNormalizedValue(); from there GetValue() and PacketValue() run it through the taper, and
 * ValueString() runs a given value through taper and display. Only the normalized value is stored,
 * so the two forms cannot drift apart.
 */
#pragma once

// A plug-in's parameters as the host sees them: an identifier, a name, a normalized value in
// [0, 1] with its default, a taper between the normalized and the real value and a display that
// writes the real value as text. Owned by the parameter manager; data-model thread only.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

enum AAX_EParameterType : std::int32_t
{
    AAX_eParameterType_Discrete = 0,
    AAX_eParameterType_Continuous = 1,
};

// Converts both ways between the host's scale and the real value. The parameter calls
// RealToNormalized() once, for its default, and NormalizedToReal() on each read.
template <typename T>
class AAX_ITaperDelegate
{
public:
    // Virtual because the parameter deletes its taper through this base type.
    virtual ~AAX_ITaperDelegate() = default;
    virtual T NormalizedToReal(double normalized) const = 0;
    virtual double RealToNormalized(T real) const = 0;
};

template <typename T>
class AAX_IDisplayDelegate
{
public:
    virtual ~AAX_IDisplayDelegate() = default;
    virtual std::string ValueToString(T real) const = 0;
};

// false below one half, true from it.
class AAX_CBinaryTaperDelegate final : public AAX_ITaperDelegate<bool>
{
public:
    bool NormalizedToReal(double normalized) const override { return normalized >= 0.5; }
    double RealToNormalized(bool real) const override { return real ? 1.0 : 0.0; }
};

// Maps [0, 1] evenly onto the range: with -20 to 20, a normalized 0.75 gives -20 + 0.75 * 40 = 10.
// Input outside the range is clamped in both directions.
class AAX_CLinearTaperDelegate final : public AAX_ITaperDelegate<float>
{
public:
    AAX_CLinearTaperDelegate(float minimum, float maximum) : mMin(minimum), mMax(maximum) {}
    float NormalizedToReal(double normalized) const override;
    double RealToNormalized(float real) const override;

private:
    float mMin;
    float mMax;
};

class AAX_CBinaryDisplayDelegate final : public AAX_IDisplayDelegate<bool>
{
public:
    AAX_CBinaryDisplayDelegate(std::string falseText, std::string trueText)
        : mFalse(std::move(falseText)), mTrue(std::move(trueText))
    {
    }
    std::string ValueToString(bool real) const override { return real ? mTrue : mFalse; }

private:
    std::string mFalse;
    std::string mTrue;
};

// Writes a fixed number of decimals, kept within 0 to 9, and then a space and the unit if there is
// one: 2.5 with 1 decimal and "dB" reads "2.5 dB".
class AAX_CNumberDisplayDelegate final : public AAX_IDisplayDelegate<float>
{
public:
    AAX_CNumberDisplayDelegate(int decimals, std::string unit) : mDecimals(decimals), mUnit(std::move(unit)) {}
    std::string ValueToString(float real) const override;

private:
    int mDecimals;
    std::string mUnit;
};

// The part that does not depend on the value's type, so that the manager can hold bool and float
// parameters in one list. The identifier has no setter, which keeps the manager's check for
// duplicates valid.
class AAX_IParameter
{
public:
    AAX_IParameter(std::string identifier, std::string name, bool automatable)
        : mIdentifier(std::move(identifier)), mName(std::move(name)), mAutomatable(automatable)
    {
    }
    virtual ~AAX_IParameter() = default;

    const std::string& Identifier() const { return mIdentifier; }
    const std::string& Name() const { return mName; }
    bool Automatable() const { return mAutomatable; }
    std::int32_t GetNumberOfSteps() const { return mSteps; }
    // Anything below 2 becomes 2, so code that divides by steps - 1 never divides by zero.
    void SetNumberOfSteps(std::int32_t steps) { mSteps = steps > 1 ? steps : 2; }
    AAX_EParameterType GetType() const { return mType; }
    void SetType(AAX_EParameterType type) { mType = type; }

    double GetNormalizedValue() const { return mNormalized; }
    double GetNormalizedDefaultValue() const { return mDefault; }
    // Clamped into [0, 1]; a value that is not a number is refused (false, nothing changes).
    bool SetNormalizedValue(double normalized);
    virtual std::string ValueString(double normalized) const = 0;
    // The value the algorithm receives in a packet: 4 bytes.
    virtual std::uint32_t PacketValue() const = 0;

protected:
    // Sets the current value along with the default; the derived constructor uses it to start the
    // parameter at its default.
    void SetNormalizedDefault(double normalized);

private:
    std::string mIdentifier;
    std::string mName;
    bool mAutomatable;
    std::int32_t mSteps = 128;
    AAX_EParameterType mType = AAX_eParameterType_Continuous;
    double mNormalized = 0.0;
    double mDefault = 0.0;
};

template <typename T>
class AAX_CParameter final : public AAX_IParameter
{
public:
    // Takes ownership of both delegates. The taper must not be null, as the body calls it at once;
    // the display is first used by ValueString().
    AAX_CParameter(std::string identifier, std::string name, T defaultValue, std::unique_ptr<AAX_ITaperDelegate<T>> taper,
                   std::unique_ptr<AAX_IDisplayDelegate<T>> display, bool automatable)
        : AAX_IParameter(std::move(identifier), std::move(name), automatable), mTaper(std::move(taper)),
          mDisplay(std::move(display))
    {
        // Goes through the member because the `taper` argument is empty after the move. The
        // default is stored normalized, so one outside a linear range ends up at the nearest end.
        SetNormalizedDefault(mTaper->RealToNormalized(defaultValue));
    }

    T GetValue() const { return mTaper->NormalizedToReal(GetNormalizedValue()); }
    std::string ValueString(double normalized) const override
    {
        return mDisplay->ValueToString(mTaper->NormalizedToReal(normalized));
    }
    std::uint32_t PacketValue() const override;

private:
    std::unique_ptr<AAX_ITaperDelegate<T>> mTaper;
    std::unique_ptr<AAX_IDisplayDelegate<T>> mDisplay;
};

// Declared here so that every file including this header uses the definitions in the .cpp instead
// of instantiating the template. Another value type needs its own specialization.
template <>
std::uint32_t AAX_CParameter<bool>::PacketValue() const;
template <>
std::uint32_t AAX_CParameter<float>::PacketValue() const;
