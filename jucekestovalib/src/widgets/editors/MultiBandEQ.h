#pragma once

// "multibandeq": an EQ display of any number of bands, each declared by a "band" child element
// (a low shelf, a high shelf or a peak bound to its own Freq, Gain, Q and Active parameters in
// plain units through their mapped ranges). It draws a logarithmic grid from 10 Hz to 30 kHz, a
// 0 dB bar, the product of the bands' analogue magnitudes over +-15 dB with a gradient fill, and
// one draggable point per band that is on: a drag sets the band's frequency and gain, a
// right-button drag keeps moving its Q while the pointer stays off the press height (down raises
// it), a double-click puts its gain at 0 dB. An optional "EditedBand" parameter (one item per
// band) holds the band being edited; its point is drawn circled. Message thread only.

#include "basictools/math/mapping/MappedRange.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/widgets/editors/DraggablePoint.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

// One band of the multi-band EQ: a parameter binding without a view that keeps the band's plain
// values and its magnitude at each of the owner's column frequencies.
class Band : public DeclarativeUI::IViewControlled
{
public:
    enum BandType : std::int32_t
    {
        LowShelf = 0,
        HiShelf = 1,
        Peak = 2,
    };
    enum Role : std::size_t
    {
        Freq = 0,
        Gain = 1,
        Q = 2,
        Active = 3,
    };
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual void OnBandChanged(Band& band, int index) = 0;
    };

    // `ids` and `roles` as the "band" element binds them. More than four parameters, or no Freq
    // or Gain role, throws CException.
    Band(BandType type, Owner* owner, int index, DeclarativeUI::IParameterControllerGenerator* generator,
         const std::vector<std::uint32_t>& ids, const std::vector<std::string>& roles);

    void UpdateViewFromModel(std::int32_t paramId) override;
    // Clamps both into their parameters' ranges, writes the two parameters (no notification, no
    // edit gesture) and recomputes the magnitudes, telling the owner.
    void SetFrequencyAndGain(float hz, float db);
    // Writes a normalised Q (clamped to [0, 1]) and recomputes, telling the owner.
    void SetNormalisedQ(float q);
    void SetColumns(const std::vector<float>& frequencies);
    void ComputeMagnitudes(bool notify);

    BandType GetType() const { return mType; }
    int GetIndex() const { return mIndex; }
    float GetFrequency() const { return mValues[Freq]; }
    float GetGain() const { return mValues[Gain]; }
    float GetQ() const { return mValues[Q]; }
    bool IsOn() const { return mOn; }
    bool HasRole(Role role) const { return mRoleBound[role]; }
    std::int32_t RoleId(Role role) const { return mRoleIds[role]; }
    const MappingTools::MappedRange& GetRange(Role role) const { return mRanges[role]; }
    const std::vector<float>& GetMagnitudes() const { return mMagnitudes; }
    // The analogue magnitude of this band at hz, with its current values.
    float MagnitudeAt(float hz) const;

private:
    DeclarativeUI::IParameterController* RoleController(Role role) const;

    BandType mType;
    Owner* mOwner;
    int mIndex;
    // Ids as the binding passes them (an internal id reads negative); whether each role is bound.
    std::array<std::int32_t, 4> mRoleIds{-1, -1, -1, -1};
    std::array<bool, 4> mRoleBound{false, false, false, false};
    std::array<std::size_t, 4> mRoleEntries{0, 0, 0, 0};
    std::array<MappingTools::MappedRange, 3> mRanges{};
    std::array<float, 3> mValues{1.0f, 0.0f, 0.7f};
    bool mOn = true;
    std::vector<float> mColumns;
    std::vector<float> mMagnitudes;
};

class MultiBandEQ : public DeclarativeUI::SmartComponent,
                    public DeclarativeUI::IViewControlledWithParamList,
                    public DraggablePoint::Owner,
                    public Band::Owner
{
public:
    static constexpr float kMinHz = 10.0f, kMaxHz = 30000.0f;
    static constexpr float kLogMin = 1.0f, kLogSpan = 3.4771214f;
    static constexpr float kGainRange = 15.0f;
    static constexpr float kQStep = 0.0004f;

    // The widget factory's entry of "multibandeq": the binding, "grid-color", the point style,
    // then the bands.
    static std::unique_ptr<MultiBandEQ> Create(XmlNode* element, const std::string& name,
                                               DeclarativeUI::BuilderContext& context);

    MultiBandEQ(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                const std::vector<std::uint32_t>& ids, const std::vector<std::string>& roles);
    ~MultiBandEQ() override;

    // Reads the "band" children and makes their bands and points. Throws CException for a band
    // the Part's rules refuse, and when the bands do not match the EditedBand parameter's items.
    static void GetMultiBandEQAttribute(MultiBandEQ& widget, XmlNode* element, const std::string& name,
                                        DeclarativeUI::BuilderContext& context);
    void AddBand(Band::BandType type, const std::vector<std::uint32_t>& ids, const std::vector<std::string>& roles);

    void PaintContent(juce::Graphics& g) override;
    void UpdateLayout() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void PointDragged(DraggablePoint& point, int index, juce::Point<int> position, const juce::MouseEvent& e) override;
    void PointPressed(DraggablePoint& point, int index, juce::Point<int> position, const juce::MouseEvent& e) override;
    void PointDoubleClicked(DraggablePoint& point, int index, const juce::MouseEvent& e) override;
    void OnBandChanged(Band& band, int index) override;

    void SetGridColour(juce::Colour colour) { mGridColour = colour; }
    juce::Colour GetGridColour() const { return mGridColour; }
    void SetPointsColour(const std::string& hexText);

    // The column frequency of a pixel column fraction t in [0, 1].
    static float ColumnFrequency(float t);
    // The point's place for a band frequency and gain, in a widget w x h.
    static juce::Point<int> PointPlace(float hz, float db, int width, int height);
    // The row of a level (dB) in a widget of height h (not clamped).
    static float LevelRow(float db, int height);

    std::size_t GetBandCount() const { return mBands.size(); }
    Band& GetBand(std::size_t index) { return *mBands[index]; }
    DraggablePoint& GetPoint(std::size_t index) { return *mPoints[index]; }
    const std::vector<float>& GetColumnFrequencies() const { return mColumnFrequencies; }
    const std::vector<float>& GetColumnLevels() const { return mColumnLevels; }
    const std::vector<int>& GetMinorColumns() const { return mMinorColumns; }
    const std::vector<int>& GetDecadeColumns() const { return mDecadeColumns; }
    bool HasEditedBand() const { return GetRoleIds()[0] != -1; }

private:
    void UpdateResponse();
    void UpdateBandPoint(std::size_t index);
    void UpdateSelection();
    DeclarativeUI::IParameterController* EditedBandController() const;

    std::vector<std::unique_ptr<Band>> mBands;
    std::vector<std::unique_ptr<DraggablePoint>> mPoints;
    std::vector<float> mColumnFrequencies;
    std::vector<float> mColumnLevels;
    std::vector<int> mMinorColumns;
    std::vector<int> mDecadeColumns;
    juce::Colour mGridColour{0xFF000000u};
    juce::Point<int> mRightPress;
    DeclarativeUI::IParameterControllerGenerator* mGenerator;
};

} // namespace Kestova::JuceKestovaLib
