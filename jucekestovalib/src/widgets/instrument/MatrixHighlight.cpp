#include "jucekestovalib/src/widgets/instrument/MatrixHighlight.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <cmath>
#include <cstdlib>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

std::string Text(const XmlAttribute* a) { return std::string(a->value(), a->value_size()); }

} // namespace

// ---- Matrix line ------------------------------------------------------------------------------------

MatrixLine::MatrixLine(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this), mParamId(paramId)
{
}

MatrixLine::~MatrixLine() { ExpireSlotConnections(); }

MatrixLine::Attributes MatrixLine::GetMatrixLineAttribute(const XmlNode* element, const std::string&,
                                                          const BuilderContext& context)
{
    Attributes record;
    const XmlNode* style =
        GetStyleNode(element->first_attribute("predefined-style"), context.mStyles, context.mStringConstants);
    const auto text = [&](const char* name) -> std::optional<std::string> {
        const XmlAttribute* a = FindAttribute(name, element, style);
        if (a == nullptr)
            return std::nullopt;
        return ReplaceAliases(Text(a), context.mStringConstants);
    };
    if (const auto path = text("img-path")) {
        record.mImageOn = *path + "On.png";
        record.mImageOff = *path + "Off.png";
    }
    if (const auto on = text("img-on"))
        record.mImageOn = *on;
    if (const auto off = text("img-off"))
        record.mImageOff = *off;
    if (const XmlAttribute* columns = element->first_attribute("nb-column"))
        record.mColumns = static_cast<std::uint32_t>(std::atoi(Text(columns).c_str()));
    // A line has at most 24 cells and at least two (the pitch divides by the count less one).
    record.mColumns = std::clamp<std::uint32_t>(record.mColumns, 2u, 24u);
    if (const XmlAttribute* mask = FindAttribute("mask", element, style)) {
        record.mMask = static_cast<std::uint32_t>(std::strtoul(Text(mask).c_str(), nullptr, 0));
        if (record.mMask == 0 && CLog::GetInstance()->IsEnabled("description", LOG_WARNING))
            CLog::GetInstance()->Log("description", LOG_WARNING, "unknown mask :" + Text(mask));
        record.mMask &= (1u << record.mColumns) - 1u;
    }
    if (const XmlAttribute* flag = FindAttribute("mouse-to-parent", element, style))
        record.mMouseToParent = xml_tools::ParseBool(Text(flag), "mouse-to-parent", xml_tools::NodeName(element));
    return record;
}

std::unique_ptr<MatrixLine> MatrixLine::Create(XmlNode* element, const std::string& name, BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    const Attributes record = GetMatrixLineAttribute(element, name, context);
    auto line = std::make_unique<MatrixLine>(name, context.mGenerator, parameters.mId);
    line->mMask = record.mMask;
    line->mColumns = record.mColumns;
    line->mMouseToParent = record.mMouseToParent;
    line->mLastBits = line->Bits();
    for (const auto& [role, file] : {std::pair{"img-on", record.mImageOn}, std::pair{"img-off", record.mImageOff}}) {
        if (!file.empty() && !line->AddImage(role, file, true))
            throw CException("Can't find image " + file + " for matrixline " + name,
                             "Kestova::JuceKestovaLib::MatrixLine::Create", __LINE__);
    }
    RegisterParamComponent(*line, *line, nullptr, parameters);
    return line;
}

std::uint32_t MatrixLine::Bits()
{
    const float v = GetParameterController(-1).GetValue();
    return std::isfinite(v) && v > 0.0f ? static_cast<std::uint32_t>(v) : 0u;
}

void MatrixLine::UpdateLayout()
{
    mCellSize = getHeight();
    mHalf = getHeight() / 2;
    mPitch = static_cast<float>(getWidth() - 2 * mHalf) / static_cast<float>(mColumns - 1);
    UpdateViewFromModel(static_cast<std::int32_t>(mParamId));
}

void MatrixLine::PaintContent(juce::Graphics& g)
{
    const std::uint32_t bits = Bits();
    const juce::Image on = GetImage("img-on");
    const juce::Image off = GetImage("img-off");
    for (std::uint32_t i = 0; i < mColumns; ++i) {
        if ((mMask & (1u << i)) == 0)
            continue;
        const int x = static_cast<int>(mPitch * static_cast<float>(i));
        const int w = x + mCellSize > getWidth() ? getWidth() - x : mCellSize;
        const juce::Image& image = (bits & (1u << i)) != 0 ? on : off;
        if (image.isValid())
            g.drawImage(image, x, 0, w, mCellSize, 0, 0, image.getWidth(), image.getHeight());
    }
}

std::int32_t MatrixLine::ColumnAt(float x) const
{
    if (mPitch <= 0.0f)
        return -1;
    return static_cast<std::int32_t>((static_cast<float>(mCellSize / 4) + x) / mPitch);
}

void MatrixLine::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    const std::int32_t c = ColumnAt(e.position.x);
    if (c >= 0 && c < 32 && (mMask & (1u << c)) != 0) {
        mLastBits = Bits() ^ (1u << c);
        GetParameterController(-1).SetValue(static_cast<float>(mLastBits), true);
    }
    SmartComponent::mouseDown(e);
}

void MatrixLine::mouseEnter(const juce::MouseEvent& e)
{
    if (mMouseToParent)
        SmartComponent::mouseEnter(e);
}

void MatrixLine::mouseExit(const juce::MouseEvent& e)
{
    if (mMouseToParent)
        SmartComponent::mouseExit(e);
}

void MatrixLine::UpdateAfterChildrenLoading()
{
    if (mMouseToParent)
        if (auto* parent = dynamic_cast<ISmartComponentListener*>(getParentComponent()))
            AddListener(parent);
}

// ---- Matrix highlight -------------------------------------------------------------------------------

MatrixHighlight::MatrixHighlight(const std::string& name, std::uint32_t columns, juce::Colour lineColour,
                                 juce::Colour highlight)
    : SmartComponent(name), ISmartComponentListener(name), mColumns(columns), mLineColour(lineColour),
      mHighlightColour(highlight), mColumnX(columns, 0)
{
}

MatrixHighlight::~MatrixHighlight()
{
    for (int i = 0; i < getNumChildComponents(); ++i)
        if (auto* row = dynamic_cast<SmartComponent*>(getChildComponent(i)))
            row->RemoveListener(this);
}

std::unique_ptr<MatrixHighlight> MatrixHighlight::Create(XmlNode* element, const std::string& name,
                                                         BuilderContext& context)
{
    std::uint32_t columns = 0;
    if (const XmlAttribute* a = element->first_attribute("columns"))
        columns = static_cast<std::uint32_t>(std::max(0, std::atoi(Text(a).c_str())));
    // At most the 24 cells of a line.
    columns = std::min<std::uint32_t>(columns, 24u);
    juce::Colour highlight(0x00000000u);
    juce::Colour line(0x00000000u);
    if (const XmlAttribute* a = element->first_attribute("hl-color"))
        highlight = KColour::GetColourFromAttribute(a, context);
    if (const XmlAttribute* a = element->first_attribute("color"))
        line = KColour::GetColourFromAttribute(a, context);
    return std::make_unique<MatrixHighlight>(name, columns, line, highlight);
}

void MatrixHighlight::UpdateAfterChildrenLoading()
{
    mRows = static_cast<std::uint32_t>(getNumChildComponents());
    mRowY.assign(mRows, 0);
    UpdateLayout();
}

void MatrixHighlight::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    if (getNumChildComponents() == 0)
        return;
    const juce::Component* first = getChildComponent(0);
    mFirstX = first->getX();
    mCellSize = first->getHeight();
    mHalf = first->getHeight() / 2;
    mPitch = mColumns > 1 ? static_cast<float>(first->getWidth() - first->getHeight()) / static_cast<float>(mColumns - 1)
                          : 0.0f;
    mRowY.resize(static_cast<std::size_t>(getNumChildComponents()));
    for (int i = 0; i < getNumChildComponents(); ++i)
        mRowY[static_cast<std::size_t>(i)] = getChildComponent(i)->getY();
    for (std::uint32_t j = 0; j < mColumns; ++j)
        mColumnX[j] = mCellSize / 2 + static_cast<std::int32_t>(static_cast<float>(j) * mPitch) + mFirstX;
}

void MatrixHighlight::PaintContent(juce::Graphics& g)
{
    if (mColumns == 0 || mRowY.empty())
        return;
    const float t = static_cast<float>(getHeight()) * 0.005f;
    const float bottom = static_cast<float>(mRowY.back() + mHalf);
    g.setColour(mLineColour);
    for (const std::int32_t x : mColumnX)
        g.drawLine(static_cast<float>(x), 0.0f, static_cast<float>(x), bottom, t);
    for (const std::int32_t y : mRowY) {
        const float cy = static_cast<float>(y + mCellSize / 2);
        g.drawLine(0.0f, cy, static_cast<float>(getWidth()), cy, t);
    }
    g.setColour(mInside ? mHighlightColour : juce::Colour(0x00FFFFFFu));
    if (mHoveredColumn >= 0 && static_cast<std::size_t>(mHoveredColumn) < mColumnX.size()) {
        const auto x = static_cast<float>(mColumnX[static_cast<std::size_t>(mHoveredColumn)]);
        g.drawLine(x, 0.0f, x, bottom, 2.0f * t);
    }
    const float hy = static_cast<float>(mCellSize / 2 + mHoveredRowY);
    g.drawLine(0.0f, hy, static_cast<float>(getWidth()), hy, 2.0f * t);
}

void MatrixHighlight::mouseEnter(const juce::MouseEvent& e)
{
    mInside = true;
    repaint();
    SmartComponent::mouseEnter(e);
}

void MatrixHighlight::mouseExit(const juce::MouseEvent& e)
{
    mInside = false;
    repaint();
    SmartComponent::mouseExit(e);
}

void MatrixHighlight::onSmartComponentMouseMove(SmartComponent* line, const juce::MouseEvent& e)
{
    const std::int32_t rowY = line != nullptr ? line->getY() : 0;
    const float reach = 0.5f * std::round(mPitch);
    std::int32_t column = -1;
    const float x = e.getEventRelativeTo(line != nullptr ? static_cast<juce::Component*>(line) : this).position.x;
    for (std::size_t j = 0; j < mColumnX.size(); ++j) {
        if (std::fabs(x - static_cast<float>(mColumnX[j])) <= reach) {
            column = static_cast<std::int32_t>(j);
            break;
        }
    }
    if (column != mHoveredColumn || rowY != mHoveredRowY) {
        mHoveredColumn = column;
        mHoveredRowY = rowY;
        repaint();
    }
    SmartComponent::mouseMove(e.getEventRelativeTo(this));
}

} // namespace Kestova::JuceKestovaLib
