#pragma once

// The end points of a cable manager's patch cables. An input jack stands for one discrete
// parameter whose value says which output it is plugged into; an output jack stands for one value
// of those parameters and carries the colour of its cables. The stackable variants add a counter
// of plugged cables and a ring marker that a component may show. Message thread only.

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class CableInput : public DeclarativeUI::SmartComponent
{
public:
    // `paramId`: all bits set when the element binds no parameter (identifiers use all 32 bits).
    CableInput(const std::string& name, std::uint32_t paramId, std::int32_t noneIndex, std::int32_t bypassIndex);

    // Factory entry of "cableinput": the parameter binding (its first id), "none-index" and
    // "bypass-index" (element or style, read as atoi does; -1 when absent).
    static std::unique_ptr<CableInput> Create(XmlNode* element, const std::string& name,
                                              DeclarativeUI::BuilderContext& context);

    std::uint32_t GetParamId() const { return mParamId; }
    bool HasParam() const { return mParamId != 0xFFFFFFFFu; }
    std::int32_t GetNoneIndex() const { return mNoneIndex; }
    std::int32_t GetBypassIndex() const { return mBypassIndex; }

protected:
    struct Fields
    {
        std::uint32_t paramId = 0xFFFFFFFFu;
        std::int32_t noneIndex = -1;
        std::int32_t bypassIndex = -1;
    };
    static Fields ReadFields(XmlNode* element, const std::string& name, DeclarativeUI::BuilderContext& context);

private:
    std::uint32_t mParamId;
    std::int32_t mNoneIndex;
    std::int32_t mBypassIndex;
};

class CableOutput : public DeclarativeUI::SmartComponent
{
public:
    CableOutput(const std::string& name, const std::string& outTarget);

    // Factory entry of "cableoutput": "out-target" (the element's own, required, constants
    // substituted) and "cable-color" (element or style; transparent when absent).
    static std::unique_ptr<CableOutput> Create(XmlNode* element, const std::string& name,
                                               DeclarativeUI::BuilderContext& context);

    const std::string& GetOutTarget() const { return mOutTarget; }
    juce::Colour GetCableColour() const { return mCableColour; }
    void SetCableColour(juce::Colour colour) { mCableColour = colour; }

protected:
    static std::string ReadOutTarget(XmlNode* element, const std::string& name, DeclarativeUI::BuilderContext& context);
    static juce::Colour ReadColour(XmlNode* element, DeclarativeUI::BuilderContext& context);

private:
    std::string mOutTarget;
    juce::Colour mCableColour{0x00000000u};
};

class IStackableCableIO
{
public:
    virtual ~IStackableCableIO() = default;
    virtual std::int32_t Acquire() = 0;
    virtual void Release() = 0;
    virtual bool CanAccept() const = 0;
    virtual std::int32_t GetCount() const = 0;

    bool mMarkerShown = false;
    bool mMarkerHighlighted = false;

protected:
    // The ring marker: an outline of a third of the jack's smaller side around its centre.
    void PaintMarker(juce::Graphics& g, int width, int height, float hue) const;
};

class StackableCableInput : public CableInput, public IStackableCableIO
{
public:
    using CableInput::CableInput;
    static std::unique_ptr<StackableCableInput> Create(XmlNode* element, const std::string& name,
                                                       DeclarativeUI::BuilderContext& context);

    std::int32_t Acquire() override
    {
        mFree = false;
        return 0;
    }
    void Release() override { mFree = true; }
    bool CanAccept() const override { return mFree; }
    std::int32_t GetCount() const override { return mFree ? 0 : 1; }
    void PaintContent(juce::Graphics& g) override;

private:
    bool mFree = true;
};

class StackableCableOutput : public CableOutput, public IStackableCableIO
{
public:
    StackableCableOutput(const std::string& name, const std::string& outTarget, std::int32_t stackMax);
    // "stack-max": an arithmetic expression with the builder's constants, truncated (default 1).
    static std::unique_ptr<StackableCableOutput> Create(XmlNode* element, const std::string& name,
                                                        DeclarativeUI::BuilderContext& context);

    std::int32_t Acquire() override { return mCount++; }
    void Release() override { --mCount; }
    bool CanAccept() const override { return mCount < mStackMax; }
    std::int32_t GetCount() const override { return mCount; }
    std::int32_t GetStackMax() const { return mStackMax; }
    void PaintContent(juce::Graphics& g) override;

private:
    std::int32_t mCount = 0;
    std::int32_t mStackMax;
};

} // namespace Kestova::JuceKestovaLib
