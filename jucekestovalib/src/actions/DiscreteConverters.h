#pragma once

// Turns an index into a value of a small typed table (a text, a colour, one or two numbers) and
// emits it as a named signal, so that widgets that only know an index (a step, a stepped
// parameter) drive widgets that want a text, a colour or numbers. The index arrives through a
// slot ("discrete_signal_converter"), is a constant of the element ("discrete_constant_converter")
// or is the item index of one or two bound stepped parameters ("discrete_param_converter"), which
// can also be written back. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"
#include "jucekestovalib/src/actions/ActionSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib::Actions {

enum DiscreteValueType : std::int32_t
{
    e_discrete_string = 0,
    e_discrete_color = 1,
    e_discrete_int = 2,
    e_discrete_string_int = 3,
    e_discrete_int_int = 4,
};

struct DiscreteConverterEntry
{
    std::string mText;
    std::string mColour; // ARGB, 8 upper-case hexadecimal digits
    std::int32_t mInt1 = 0;
    std::int32_t mInt2 = 0;
    bool mIgnored = false;
};

class DiscreteSignalConverter : public DeclarativeUI::Signals,
                                public DeclarativeUI::Slots,
                                public DeclarativeUI::ISmartComponentListener
{
public:
    DiscreteSignalConverter(const std::string& name, DiscreteValueType type,
                            std::vector<DiscreteConverterEntry> table);

    // `kind` is the element name ("discrete_signal_converter" ...): it prefixes the errors.
    static void GetTypeAndChildrenInfo(const std::string& name, const std::string& kind, XmlNode* node,
                                       BuilderContext& context, DiscreteValueType& type,
                                       std::vector<DiscreteConverterEntry>& table);
    // The builder's step for the three elements: creates, connects "src"/"dest", answers the action.
    static std::unique_ptr<DiscreteSignalConverter> Create(XmlNode* node, const std::string& kind,
                                                           const std::string& name, BuilderContext& context);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}

    void Convert(int index);
    virtual bool ConnectInput(DeclarativeUI::Signals& source, const std::string& signalName);
    virtual bool ConnectOutput(DeclarativeUI::Slots& target, const std::string& slotName);
    const char* GetSignalName() const;

    DiscreteValueType GetType() const { return mType; }
    const std::vector<DiscreteConverterEntry>& GetTable() const { return mTable; }

protected:
    void Emit(const DiscreteConverterEntry& entry);

    DiscreteValueType mType;
    std::vector<DiscreteConverterEntry> mTable;

private:
    DeclarativeUI::Signal<void(int, int)> mIntInt;
    DeclarativeUI::Signal<void(const std::string&, int)> mStringInt;
    DeclarativeUI::Signal<void(const std::string&)> mString;
    DeclarativeUI::Signal<void(const std::string&)> mColour;
    DeclarativeUI::Signal<void(int)> mInt;

    friend class DiscreteParamConverter;
};

class DiscreteConstantConverter : public DiscreteSignalConverter
{
public:
    using DiscreteSignalConverter::DiscreteSignalConverter;
    void SetConstant(std::int32_t index) { mConstant = index; }
    // Connects, then sends the constant's value at once.
    bool ConnectOutput(DeclarativeUI::Slots& target, const std::string& slotName) override;

private:
    std::int32_t mConstant = -1;
};

class DiscreteParamConverter : public ActionBinding, public DiscreteSignalConverter
{
public:
    // One parameter, or two for an int_int table (first chooses int1, second int2).
    DiscreteParamConverter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<std::uint32_t>& ids, DiscreteValueType type,
                           std::vector<DiscreteConverterEntry> table);

    static std::unique_ptr<DiscreteParamConverter> Create(BuilderContext& context, const std::string& name,
                                                          XmlNode* node);

    void UpdateViewFromModel(std::int32_t paramId) override;
    void onGuiLoaded() override;

    void ConvertFromParams();
    void SetParamIndex(int index);
    void SetSignalOnParamChanged(bool on) { mSignalOnParamChanged = on; }

private:
    bool mSignalOnParamChanged = true;
};

} // namespace Kestova::JuceKestovaLib::Actions
