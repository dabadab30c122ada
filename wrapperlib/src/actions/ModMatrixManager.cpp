#include "wrapperlib/src/actions/ModMatrixManager.h"

#include "basictools/strings/NumberParse.h"
#include "wrapperlib/src/actions/ActionForms.h"

#include <algorithm>
#include <cmath>

namespace Kestova::WrapperLib {

using namespace ActionForms;

namespace {

constexpr const char* kModMatrixManagerCreate = "Kestova::WrapperLib::ModMatrixManager::Create";
// A grid larger than this is a broken file, not a matrix.
constexpr std::int32_t kMaxCount = 4096;
// A preset that just loaded shows its routings in the grid with changes of this origin.
constexpr std::int32_t kOriginUnmarked = kOriginNoMacroNoMark;

std::uint32_t ReadCount(const XmlNode* element, const char* name)
{
    const XmlAttribute* attribute = Attr(element, name);
    if (attribute == nullptr)
        throw CException(std::string("[ModMatrixManager] attribute ") + name + " missing", kModMatrixManagerCreate, __LINE__);
    const std::int32_t value = LenientInt(Text(attribute));
    if (value < 1 || value > kMaxCount)
        throw CException(std::string("[ModMatrixManager] attribute ") + name + " must be between 1 and "
                             + std::to_string(kMaxCount) + ": " + Text(attribute),
                         kModMatrixManagerCreate, __LINE__);
    return static_cast<std::uint32_t>(value);
}

float FloatOf(const ParamValue& value)
{
    return value.GetFloat(); // data reads 0, with the value's own log line
}

// A selector with `count` engine entries has count + 1 items: 0 for none, j for engine index
// j - 1.
std::int32_t DecodeSelection(float value, std::uint32_t count)
{
    const float scaled = static_cast<float>(count + 1) * value;
    if (!(scaled > 0.0f))
        return 0;
    return static_cast<std::int32_t>(std::min(scaled, static_cast<float>(count)));
}

} // namespace

std::unique_ptr<ModMatrixManager> ModMatrixManager::Create(const XmlNode* element, const ParamNameResolver& resolve,
                                                           IParamActionController& controller)
{
    Layout layout{};
    layout.rows = ReadCount(element, "nb-rows");
    layout.columns = ReadCount(element, "nb-cols");
    layout.engineSources = ReadCount(element, "engine-src");
    layout.engineDestinations = ReadCount(element, "engine-dest");

    const char* const names[] = {"first_amount", "first_gui_src", "first_gui_dest", "first_gui_amount"};
    const XmlNode* children[4] = {};
    for (int i = 0; i < 4; ++i) {
        children[i] = element->first_node(names[i]);
        if (children[i] == nullptr)
            throw CException(std::string("[ModMatrixManager] node ") + names[i] + " missing", kModMatrixManagerCreate, __LINE__);
    }
    std::uint32_t* const ids[] = {&layout.firstAmountId, &layout.firstGuiSourceId, &layout.firstGuiDestinationId,
                                  &layout.firstGuiAmountId};
    for (int i = 0; i < 4; ++i) {
        const XmlAttribute* param = Attr(children[i], "param");
        if (param == nullptr)
            throw CException(std::string("[ModMatrixManager] node ") + names[i] + " without param", kModMatrixManagerCreate, __LINE__);
        *ids[i] = resolve(Text(param));
    }
    return std::make_unique<ModMatrixManager>(controller, layout);
}

ModMatrixManager::ModMatrixManager(IParamActionController& controller, const Layout& layout)
    : mController(controller)
    , mLayout(layout)
    , mRowSources(layout.rows, -1)
    , mColumnDestinations(layout.columns, -1)
    , mLetGo(layout.rows, -1)
{
    mRegistrations.reserve(layout.rows + layout.columns + layout.rows * layout.columns
                           + layout.engineSources * layout.engineDestinations);
    for (std::uint32_t r = 0; r < layout.rows; ++r) {
        const std::uint32_t id = layout.firstGuiSourceId + r;
        mRegistrations.emplace_back(controller, id, this);
        OnRowSourceChanged(r, FloatOf(controller.GetParam(id).GetValue()), kOriginAction);
    }
    for (std::uint32_t c = 0; c < layout.columns; ++c) {
        const std::uint32_t id = layout.firstGuiDestinationId + c;
        mRegistrations.emplace_back(controller, id, this);
        OnColumnDestinationChanged(c, FloatOf(controller.GetParam(id).GetValue()));
    }
    for (std::uint32_t cell = 0; cell < layout.rows * layout.columns; ++cell)
        mRegistrations.emplace_back(controller, layout.firstGuiAmountId + cell, this);
    for (std::uint32_t pair = 0; pair < layout.engineSources * layout.engineDestinations; ++pair)
        mRegistrations.emplace_back(controller, layout.firstAmountId + pair, this);
    mReady = true;
}

std::int32_t ModMatrixManager::Selection(std::uint32_t paramId, std::uint32_t count)
{
    return DecodeSelection(FloatOf(mController.GetParam(paramId).GetValue()), count);
}

void ModMatrixManager::ParamChangedNotification(std::uint32_t paramId, const ParamValue& value, std::int32_t origin)
{
    if (!mReady)
        return;
    // A preset brings its own engine amounts: the grid it sets while it loads only updates what
    // the rows and columns select (the matrix initializer writes the routed cells afterwards).
    // A view being made (or shown anew) tells of the values as they are: no engine amount is
    // written from the grid then, so a routing set on a knob's ring stays.
    const std::uint32_t pair = paramId - mLayout.firstAmountId;
    const bool engineAmount = pair < mLayout.engineSources * mLayout.engineDestinations;
    // An engine amount told again unmarked is the matrix initializer's, once the preset's values
    // are in: it is shown even while the load is still flagged.
    const bool retold = engineAmount && origin == kOriginUnmarked && mWriting == 0;
    if (engineAmount && !retold && (mWriting > 0 || mController.IsPresetLoading() || IsAnyGuiBeingBuilt()))
        return;
    if (!retold && !mShowingRetold && (mController.IsPresetLoading() || IsAnyGuiBeingBuilt())) {
        if (paramId - mLayout.firstGuiSourceId < mLayout.rows)
            mRowSources[paramId - mLayout.firstGuiSourceId] = DecodeSelection(FloatOf(value), mLayout.engineSources) - 1;
        else if (paramId - mLayout.firstGuiDestinationId < mLayout.columns)
            mColumnDestinations[paramId - mLayout.firstGuiDestinationId] =
                DecodeSelection(FloatOf(value), mLayout.engineDestinations) - 1;
        return;
    }
    // What an unmarked change leads the grid to write is unmarked too.
    const std::int32_t writeOrigin = mWriteOrigin;
    if (origin == kOriginUnmarked)
        mWriteOrigin = kOriginUnmarked;
    struct Restore
    {
        std::int32_t& origin;
        std::int32_t value;
        bool& showing;
        bool wasShowing;
        ~Restore()
        {
            origin = value;
            showing = wasShowing;
        }
    } restore{mWriteOrigin, writeOrigin, mShowingRetold, mShowingRetold};
    // The rows, columns and cells a retold amount takes follow it as they would after a load.
    if (retold)
        mShowingRetold = true;
    if (paramId - mLayout.firstGuiSourceId < mLayout.rows)
        OnRowSourceChanged(paramId - mLayout.firstGuiSourceId, FloatOf(value), origin);
    else if (paramId - mLayout.firstGuiDestinationId < mLayout.columns)
        OnColumnDestinationChanged(paramId - mLayout.firstGuiDestinationId, FloatOf(value));
    else if (engineAmount) {
        const auto source = static_cast<std::int32_t>(pair % mLayout.engineSources);
        const auto destination = static_cast<std::int32_t>(pair / mLayout.engineSources);
        if (!ShowEngineAmount(source, destination) && !retold)
            TellGridFull(source, destination);
    }
    else
        UpdateEngineAmount(paramId);
}

bool ModMatrixManager::IsAnyGuiBeingBuilt() const
{
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot)
        if (mController.IsSlotGuiBeingBuilt(slot))
            return true;
    return false;
}

void ModMatrixManager::OnRowSourceChanged(std::uint32_t row, float value, std::int32_t origin)
{
    const std::int32_t newSource = DecodeSelection(value, mLayout.engineSources) - 1;
    const std::int32_t oldSource = mRowSources[row];
    mRowSources[row] = newSource;
    if (mReady) {
        mLetGo[row] = newSource < 0 && oldSource >= 0 ? oldSource : (newSource < 0 ? mLetGo[row] : -1);
        // A row set to None (its patch cable removed, None chosen) lets go of the routings it
        // showed: they end, unless another row still shows its source. A row that takes another
        // source keeps them (below). The ended amounts join the history step of the change that
        // let the row go, so that its undo brings them back (into this row, see ShowEngineAmount).
        if (newSource < 0 && oldSource >= 0 && std::count(mRowSources.begin(), mRowSources.end(), oldSource) == 0)
            for (std::uint32_t c = 0; c < mLayout.columns; ++c)
                if (const std::int32_t destination = mColumnDestinations[c];
                    destination >= 0 && CellShown(CellId(row, c)) != 0.0) {
                    const std::uint32_t amountId = GetAmountParamId(oldSource, destination);
                    const ParamValue ended(0.5f);
                    if (!mController.IsApplyingUndoRedo())
                        mController.RecordUndoableParamChange(origin, amountId, ended, false);
                    ++mWriting;
                    mController.SetParamValue(kOriginAction, amountId, ended);
                    --mWriting;
                }
        // The row shows the new source's amounts (zero where another row already shows that
        // pair); the old source's routings stay in the engine and move to a free row.
        for (std::uint32_t c = 0; c < mLayout.columns; ++c) {
            const std::int32_t destination = mColumnDestinations[c];
            if (destination < 0)
                continue;
            // The pair's amount goes into its first cell; another row showing the source
            // already holds it.
            bool shownElsewhere = false;
            for (std::uint32_t k = 0; k < mLayout.rows; ++k)
                shownElsewhere = shownElsewhere || (k != row && mRowSources[k] == newSource);
            for (std::uint32_t k = 0; k < c; ++k)
                shownElsewhere = shownElsewhere || mColumnDestinations[k] == destination;
            ++mWriting;
            SetCellShown(CellId(row, c), newSource < 0 || shownElsewhere ? 0.0 : EngineAmountShown(newSource, destination));
            --mWriting;
        }
        if (oldSource >= 0)
            ShowHiddenRoutings(static_cast<std::int64_t>(row), -1);
        return;
    }
    const auto others = std::count(mRowSources.begin(), mRowSources.end(), oldSource);
    for (std::uint32_t c = 0; c < mLayout.columns; ++c) {
        const std::int32_t destination = Selection(mLayout.firstGuiDestinationId + c, mLayout.engineDestinations);
        if (destination == 0)
            continue;
        if (oldSource != -1 && others == 0) {
            mController.SetParamValue(kOriginAction, GetAmountParamId(oldSource, destination - 1), ParamValue(0.5f));
        } else if (others > 0) {
            for (std::uint32_t k = 0; k < mLayout.rows; ++k) {
                if (mRowSources[k] == oldSource)
                    UpdateEngineAmount(CellId(k, c));
            }
        }
        if (newSource != -1)
            UpdateEngineAmount(CellId(row, c));
    }
}

void ModMatrixManager::OnColumnDestinationChanged(std::uint32_t column, float value)
{
    const std::int32_t newDestination = DecodeSelection(value, mLayout.engineDestinations) - 1;
    const std::int32_t oldDestination = mColumnDestinations[column];
    mColumnDestinations[column] = newDestination;
    if (mReady) {
        for (std::uint32_t r = 0; r < mLayout.rows; ++r) {
            const std::int32_t source = mRowSources[r];
            if (source < 0)
                continue;
            bool shownElsewhere = false;
            for (std::uint32_t k = 0; k < mLayout.columns; ++k)
                shownElsewhere = shownElsewhere || (k != column && mColumnDestinations[k] == newDestination);
            for (std::uint32_t k = 0; k < r; ++k)
                shownElsewhere = shownElsewhere || mRowSources[k] == source;
            ++mWriting;
            SetCellShown(CellId(r, column),
                         newDestination < 0 || shownElsewhere ? 0.0 : EngineAmountShown(source, newDestination));
            --mWriting;
        }
        if (oldDestination >= 0)
            ShowHiddenRoutings(-1, static_cast<std::int64_t>(column));
        return;
    }
    const auto others = std::count(mColumnDestinations.begin(), mColumnDestinations.end(), oldDestination);
    for (std::uint32_t r = 0; r < mLayout.rows; ++r) {
        const std::int32_t source = Selection(mLayout.firstGuiSourceId + r, mLayout.engineSources);
        if (source == 0)
            continue;
        if (oldDestination != -1 && others == 0) {
            mController.SetParamValue(kOriginAction, GetAmountParamId(source - 1, oldDestination), ParamValue(0.5f));
        } else if (others > 0) {
            for (std::uint32_t k = 0; k < mLayout.columns; ++k) {
                if (mColumnDestinations[k] == oldDestination)
                    UpdateEngineAmount(CellId(r, k));
            }
        }
        if (newDestination != -1)
            UpdateEngineAmount(CellId(r, column));
    }
}

void ModMatrixManager::UpdateEngineAmount(std::uint32_t guiAmountId)
{
    const std::uint32_t cell = guiAmountId - mLayout.firstGuiAmountId;
    if (cell >= mLayout.rows * mLayout.columns)
        return;
    const std::uint32_t row = cell / mLayout.columns;
    const std::uint32_t column = cell % mLayout.columns;
    const std::int32_t h = Selection(mLayout.firstGuiSourceId + row, mLayout.engineSources);
    const std::int32_t o = Selection(mLayout.firstGuiDestinationId + column, mLayout.engineDestinations);
    if (h == 0 || o == 0)
        return;
    double sum = 0.0;
    for (std::uint32_t i = 0; i < mLayout.rows; ++i) {
        if (mRowSources[i] + 1 != h)
            continue;
        for (std::uint32_t j = 0; j < mLayout.columns; ++j) {
            if (mColumnDestinations[j] + 1 != o)
                continue;
            const std::uint32_t id = CellId(i, j);
            const ParamDescriptor& descriptor = mController.GetParamDescProxy().GetDescriptor(id);
            sum += descriptor.mValueMapping.NormalizedToValue(FloatOf(mController.GetParam(id).GetValue()));
        }
    }
    const float t = std::clamp(static_cast<float>((sum + 1.0) * 0.5), 0.0f, 1.0f);
    // A cell written to show what the engine has (unmarked) gives the engine back its own amount,
    // or a rounding of it, which is no change to send.
    const std::uint32_t amountId = GetAmountParamId(h - 1, o - 1);
    if (mWriteOrigin == kOriginUnmarked && std::abs(t - FloatOf(mController.GetParam(amountId).GetValue())) < 1e-5f)
        return;
    ++mWriting;
    mController.SetParamValue(kOriginAction, amountId, ParamValue(t));
    --mWriting;
}

double ModMatrixManager::EngineAmountShown(std::int32_t source, std::int32_t destination)
{
    return 2.0 * FloatOf(mController.GetParam(GetAmountParamId(source, destination)).GetValue()) - 1.0;
}

double ModMatrixManager::CellShown(std::uint32_t cellId)
{
    const ParamDescriptor& descriptor = mController.GetParamDescProxy().GetDescriptor(cellId);
    return descriptor.mValueMapping.NormalizedToValue(FloatOf(mController.GetParam(cellId).GetValue()));
}

void ModMatrixManager::SetCellShown(std::uint32_t cellId, double shown)
{
    const ParamDescriptor& descriptor = mController.GetParamDescProxy().GetDescriptor(cellId);
    const float normalized = descriptor.mValueMapping.ValueToNormalized(static_cast<float>(std::clamp(shown, -1.0, 1.0)));
    if (std::abs(normalized - FloatOf(mController.GetParam(cellId).GetValue())) > 1e-6f)
        mController.SetParamValue(mWriteOrigin, cellId, ParamValue(normalized));
}

void ModMatrixManager::SetSelector(std::uint32_t paramId, std::int32_t index, std::uint32_t count)
{
    // Item j of a list of count + 1 items is stored as j / count.
    mController.SetParamValue(mWriteOrigin, paramId,
                              ParamValue(static_cast<float>(index + 1) / static_cast<float>(count)));
}

void ModMatrixManager::ShowHiddenRoutings(std::int64_t keptRow, std::int64_t keptColumn)
{
    // Rows and columns this pass gives away run their own change without a pass of their own.
    if (mShowingHidden)
        return;
    mShowingHidden = true;
    std::int64_t firstUnshown = -1;
    for (std::uint32_t pair = 0; pair < mLayout.engineSources * mLayout.engineDestinations; ++pair)
        if (!ShowEngineAmount(static_cast<std::int32_t>(pair % mLayout.engineSources),
                              static_cast<std::int32_t>(pair / mLayout.engineSources), keptRow, keptColumn)
            && firstUnshown < 0)
            firstUnshown = pair;
    mShowingHidden = false;
    // A row or a column given another source or destination by the musician: the routings it
    // showed and no other can take are named (the first of them; the message line has one line).
    if (firstUnshown >= 0 && mWriteOrigin != kOriginUnmarked)
        TellGridFull(static_cast<std::int32_t>(firstUnshown % mLayout.engineSources),
                     static_cast<std::int32_t>(firstUnshown / mLayout.engineSources));
}

void ModMatrixManager::TellGridFull(std::int32_t source, std::int32_t destination)
{
    if (mController.IsPresetLoading() || IsAnyGuiBeingBuilt())
        return;
    // The grid's lists start with None: engine index j is item j + 1.
    auto name = [this](std::uint32_t selectorId, std::int32_t index, const char* fallback) {
        const std::vector<std::string>& items = mController.GetParamDescProxy().GetDescriptor(selectorId).GetItemTexts();
        const auto item = static_cast<std::size_t>(index) + 1;
        return item < items.size() ? items[item] : fallback + std::to_string(index + 1);
    };
    mController.ShowEditorNotice("Grid full: " + name(mLayout.firstGuiSourceId, source, "Source ") + " > "
                                 + name(mLayout.firstGuiDestinationId, destination, "Destination ")
                                 + " plays but has no cell");
}

bool ModMatrixManager::ShowEngineAmount(std::int32_t source, std::int32_t destination, std::int64_t keptRow,
                                        std::int64_t keptColumn)
{
    if (source < 0 || destination < 0)
        return true;
    const double target = EngineAmountShown(source, destination);
    std::int64_t first = -1;
    double others = 0.0;
    for (std::uint32_t i = 0; i < mLayout.rows; ++i) {
        if (mRowSources[i] != source)
            continue;
        for (std::uint32_t j = 0; j < mLayout.columns; ++j) {
            if (mColumnDestinations[j] != destination)
                continue;
            if (first < 0)
                first = CellId(i, j);
            else
                others += CellShown(CellId(i, j));
        }
    }
    if (first >= 0) {
        // The first cell of the pair takes what the others leave of the engine's amount.
        ++mWriting;
        SetCellShown(static_cast<std::uint32_t>(first), target - others);
        --mWriting;
        return true;
    }
    if (std::abs(target) < 1e-4)
        return true;
    // A row that shows the source, else a free row that let go of it last (a routing whose row
    // was let go of returns there when the step is undone), else the first free one; a column
    // likewise, without the memory.
    auto pick = [](const std::vector<std::int32_t>& selected, std::int32_t wanted, std::int64_t kept,
                   const std::vector<std::int32_t>* letGo) -> std::int64_t {
        for (std::size_t i = 0; i < selected.size(); ++i)
            if (selected[i] == wanted)
                return static_cast<std::int64_t>(i);
        if (letGo != nullptr)
            for (std::size_t i = 0; i < selected.size(); ++i)
                if (selected[i] < 0 && (*letGo)[i] == wanted && static_cast<std::int64_t>(i) != kept)
                    return static_cast<std::int64_t>(i);
        for (std::size_t i = 0; i < selected.size(); ++i)
            if (selected[i] < 0 && static_cast<std::int64_t>(i) != kept)
                return static_cast<std::int64_t>(i);
        return -1;
    };
    const std::int64_t row = pick(mRowSources, source, keptRow, &mLetGo);
    const std::int64_t column = pick(mColumnDestinations, destination, keptColumn, nullptr);
    if (row < 0 || column < 0)
        return false; // the grid is full: the routing stays, on its knob's ring alone
    if (mRowSources[static_cast<std::size_t>(row)] != source)
        SetSelector(mLayout.firstGuiSourceId + static_cast<std::uint32_t>(row), source, mLayout.engineSources);
    if (mColumnDestinations[static_cast<std::size_t>(column)] != destination)
        SetSelector(mLayout.firstGuiDestinationId + static_cast<std::uint32_t>(column), destination,
                    mLayout.engineDestinations);
    if (mRowSources[static_cast<std::size_t>(row)] == source && mColumnDestinations[static_cast<std::size_t>(column)] == destination) {
        ++mWriting;
        SetCellShown(CellId(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(column)), target);
        --mWriting;
    }
    return true;
}

std::uint32_t ModMatrixManager::GetAmountParamId(std::int32_t source, std::int32_t destination) const
{
    if (static_cast<std::uint32_t>(source) >= mLayout.engineSources)
        throw CException("[ModMatrixManager] out of range src index.", "Kestova::WrapperLib::ModMatrixManager::GetAmountParamId",
                         __LINE__);
    if (static_cast<std::uint32_t>(destination) >= mLayout.engineDestinations)
        throw CException("[ModMatrixManager] out of range dest index.",
                         "Kestova::WrapperLib::ModMatrixManager::GetAmountParamId", __LINE__);
    return mLayout.firstAmountId + static_cast<std::uint32_t>(source)
           + static_cast<std::uint32_t>(destination) * mLayout.engineSources;
}

} // namespace Kestova::WrapperLib
