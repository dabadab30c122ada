// The sample browser's bank list and sample list.

#include "jucekestovalib/src/SampleBrowser/SampleLists.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>
#include <filesystem>
#include <limits>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;
namespace fs = std::filesystem;

namespace {

std::string NodeText(XmlNode* node, const char* attribute, BuilderContext& context, const std::string& fallback)
{
    // The fallback is used only when the attribute is absent; one that is present but empty gives
    // an empty string. Aliases are replaced in the attribute's text, not in the fallback.
    const XmlAttribute* a = node->first_attribute(attribute);
    return a != nullptr ? ReplaceAliases(std::string(a->value(), a->value_size()), context.mStringConstants) : fallback;
}

std::vector<std::string> Split(const std::string& text, char separator, bool keepEmpty)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(separator, from);
        const std::string part = text.substr(from, at == std::string::npos ? std::string::npos : at - from);
        // "a,,b" gives three parts with keepEmpty and two without. An empty text gives one empty
        // part or none.
        if (keepEmpty || !part.empty())
            parts.push_back(part);
        if (at == std::string::npos)
            break;
        from = at + 1;
    }
    return parts;
}

std::string Lower(std::string text)
{
    // Only ASCII letters change, so the bytes of multi-byte UTF-8 characters stay intact and the
    // result does not depend on the locale.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string Generic(const fs::path& path)
{
    // Row names use '/' on every platform, so names can be compared as plain text.
    std::string text = path.string();
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

} // namespace

// ---- Banks --------------------------------------------------------------------------------------

std::unique_ptr<SampleBankList> SampleBankList::Create(XmlNode* node, const std::string& name, BuilderContext& context)
{
    auto list = std::make_unique<SampleBankList>(name);
    list->ReadSelectionColours(node, context);
    // Empty entries are dropped, but spaces are not trimmed: "A, B" ignores "A" and " B".
    list->SetIgnoredBanks(Split(NodeText(node, "ignore-banks", context, ""), ',', false));
    list->SetSampleType(NodeText(node, "sample-type", context, "sample"));
    return list;
}

std::vector<std::string> SampleBankList::CollectBanks(const std::string& folder) const
{
    std::vector<std::string> banks;
    std::error_code error;
    // The error_code forms do not throw. A folder that cannot be opened gives an empty result, and
    // an error on the way ends the loop with the banks found so far; both are logged below.
    for (fs::directory_iterator it(fs::path(folder), error), end; !error && it != end; it.increment(error)) {
        if (!it->is_directory(error))
            continue;
        const std::string name = Generic(it->path().filename());
        // The comparison with the ignored names is exact, including case.
        if (std::find(mIgnored.begin(), mIgnored.end(), name) == mIgnored.end())
            banks.push_back(name);
    }
    if (error)
        CLog::LogMessage("sample", LOG_ERROR, "Cannot list the sample banks in ", folder, ": ", error.message());
    // Directory order is unspecified, so sorting gives a stable list. It compares bytes: "Zed"
    // comes before "alto".
    std::sort(banks.begin(), banks.end());
    return banks;
}

// Both arguments are ignored, since read-only is decided for each row here. Factory banks come
// first, then the default user bank, then the other user banks in sorted order.
void SampleBankList::FillRows(bool, bool)
{
    const fs::path root = fs::path(GetFolder());
    std::size_t factoryRows = 0;
    if (mShowFactory) {
        fs::path factory = root / "Factory";
        if (!mBankSubfolder.empty())
            factory /= fs::path(mBankSubfolder);
        std::error_code error;
        // A missing factory folder just gives no rows; unlike the user folder, it is not created.
        if (fs::exists(factory, error))
            for (const std::string& bank : CollectBanks(factory.string())) {
                AddRow(std::make_unique<SampleBrowserItem>(bank, true, true, GetStyle(), false, IsSoundDesignMode()));
                // Counted so that the default user bank can be inserted right after the factory
                // rows.
                ++factoryRows;
            }
    }
    if (!mShowUser)
        return;
    std::vector<std::string> banks;
    // The calls without an error_code throw. Since `banks` is filled last, a failure leaves it
    // empty: the error is logged, no user rows are added and the factory rows stay.
    try {
        fs::path user = root / "User";
        if (!mBankSubfolder.empty())
            user /= fs::path(mBankSubfolder);
        if (!fs::exists(user))
            fs::create_directories(user);
        // Created before the folder is listed, so that a new default bank already shows up in this
        // pass.
        const fs::path defaultBank = mDefaultUserBank.empty() ? user : user / fs::path(mDefaultUserBank);
        if (!fs::exists(defaultBank))
            fs::create_directories(defaultBank);
        banks = CollectBanks(user.string());
    } catch (const fs::filesystem_error& e) {
        CLog::LogMessage("sample", LOG_ERROR, "Failed to create sample default user bank directory: ", e.what());
    }
    for (const std::string& bank : banks) {
        // The default bank's row is read-only, which leaves it without a remove glyph outside
        // sound design mode.
        const bool isDefault = bank == mDefaultUserBank;
        auto row = std::make_unique<SampleBrowserItem>(bank, isDefault, false, GetStyle(), false, IsSoundDesignMode());
        row->SetContainer(this);
        // With 3 factory rows the default bank goes to index 3, ahead of user banks that sort
        // before it and were added earlier. For the others atFront is false, so the position has
        // no effect.
        AddRow(std::move(row), isDefault, factoryRows);
    }
}

int SampleBankList::LayoutRows()
{
    const int w = getWidth();
    // Sizes follow from the width and are cut to whole pixels. A width of 200 gives rows 34 high
    // and 183 wide, with a pitch of 34 + 6 = 40. Three rows start at 0, 40 and 80, and the result
    // is 160: one pitch more than the rows need, as room at the end.
    const int h = static_cast<int>(w * 0.17);
    const int pitch = h + static_cast<int>(0.2 * h);
    const auto& rows = GetRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i]->setBounds(0, pitch * static_cast<int>(i), static_cast<int>(w * 0.916), h);
        rows[i]->ApplyStyle(GetStyle());
    }
    return pitch * static_cast<int>(rows.size() + 1);
}

void SampleBankList::DeleteItem(const std::string& name)
{
    if (mOwner != nullptr)
        mOwner->OnBankDeleteRequested(name);
}

void SampleBankList::OnItemClicked(SampleBrowserItem& row)
{
    const std::string name = row.getName().toStdString();
    // The default user bank is reported as not read-only although its row is: the row's flag only
    // protects the bank itself from removal.
    if (mOwner != nullptr)
        mOwner->OnBankSelected(name, row.IsReadOnly() && name != mDefaultUserBank);
    // The row is used again after the owner's call, so the owner must not re-create this list's
    // rows from within OnBankSelected.
    AutoScrollTo(row);
}

std::string SampleBankList::GetDeleteConfirmationText(const std::string& name)
{
    // The plural is made by adding "s" to the sample type, so that word has to be a singular that
    // allows it.
    const std::string& t = GetSampleType();
    return "Are you sure you want to delete bank " + name + " ? All presets using " + t +
           "s coming from this bank will be affected.\nIf any " + t +
           "s of this bank were used in the current preset, they will be removed from their slots.";
}

// ---- Samples ------------------------------------------------------------------------------------

std::unique_ptr<SampleList> SampleList::Create(XmlNode* node, const std::string& name, BuilderContext& context)
{
    auto list = std::make_unique<SampleList>(name);
    // The height is unscaled, 30 when the attribute is absent; LayoutRows multiplies it by the
    // scale.
    list->SetItemHeight(static_cast<float>(
        GetDoubleAttribute("item-height", node, nullptr, 30.0, context.mConstants, std::numeric_limits<double>::max())));
    list->SetWildcard(NodeText(node, "wildcard", context, "*.wav"));
    list->ReadSelectionColours(node, context);
    list->SetSampleType(NodeText(node, "sample-type", context, "sample"));
    return list;
}

void SampleList::SetWildcard(const std::string& patterns)
{
    std::string text = patterns;
    // Only the stars are removed, so "*.wav;*.AIF" becomes ".wav" and ".aif", dots included, as
    // path::extension() returns them. Empty parts are kept: a lone "*" leaves "", which accepts
    // just the files without an extension.
    text.erase(std::remove(text.begin(), text.end(), '*'), text.end());
    mExtensions = Split(Lower(text), ';', true);
}

bool SampleList::AcceptsExtension(std::string extension) const
{
    // mExtensions is already in lower case, so "KICK.WAV" passes a "*.wav" filter.
    extension = Lower(extension);
    return std::find(mExtensions.begin(), mExtensions.end(), extension) != mExtensions.end();
}

void SampleList::FillRows(bool readOnly, bool withNoSampleRow)
{
    std::vector<std::string> paths;
    std::error_code error;
    for (fs::directory_iterator it(fs::path(GetFolder()), error), end; !error && it != end; it.increment(error)) {
        // Subfolders are skipped, even one whose name ends in an accepted extension.
        if (it->is_regular_file(error) && AcceptsExtension(it->path().extension().string()))
            paths.push_back(Generic(it->path()));
    }
    if (error)
        CLog::LogMessage("sample", LOG_ERROR, "Cannot list the samples in ", GetFolder(), ": ", error.message());
    // All paths share the same folder, so this amounts to sorting by file name.
    std::sort(paths.begin(), paths.end());
    // Added before the files so that it is row 0 and shifts their indices by one. It is read-only
    // with sound design off, so it has no remove glyph and needs no container.
    if (withNoSampleRow)
        AddRow(std::make_unique<SampleBrowserItem>(mNoSampleLabel, true, false, GetStyle(), true, false));
    for (const std::string& path : paths) {
        auto row = std::make_unique<SampleBrowserItem>(path, readOnly, false, GetStyle(), false, IsSoundDesignMode());
        row->SetContainer(this);
        AddRow(std::move(row));
    }
}

int SampleList::LayoutRows()
{
    // Must precede ApplyStyle, which makes each row derive its text again. SelectItemByName reads
    // the same flag to know which form of the name to compare.
    GetStyle().showExtension = false;
    // An item height of 30 at scale 1.5 gives rows of 45 pixels without gaps. Four rows return 5 *
    // 45 = 225; the spare row also leaves room for the line PaintContent draws under the last one.
    const int h = static_cast<int>(GetScale() * mItemHeight);
    const int width = static_cast<int>(getWidth() * 0.969);
    const auto& rows = GetRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i]->setBounds(0, h * static_cast<int>(i), width, h);
        rows[i]->ApplyStyle(GetStyle());
    }
    return h * static_cast<int>(rows.size() + 1);
}

void SampleList::DeleteItem(const std::string& name)
{
    if (mOwner != nullptr)
        mOwner->OnSampleDeleteRequested(name);
}

void SampleList::OnItemClicked(SampleBrowserItem& row)
{
    // The name is the file's full path, or the label for the "no sample" row; the flag lets the
    // owner tell them apart without comparing texts.
    if (mOwner != nullptr)
        mOwner->OnSampleSelected(row.getName().toStdString(), row.IsNoSampleRow());
    AutoScrollTo(row);
}

void SampleList::onSmartComponentDoubleClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // The selection is not checked, so a double click on the selected row is reported too.
    if (mOwner != nullptr && dynamic_cast<SampleBrowserItem*>(component) != nullptr)
        mOwner->OnSampleDoubleClicked(component->getName().toStdString());
}

std::string SampleList::GetDeleteConfirmationText(const std::string& name)
{
    const std::string& t = GetSampleType();
    // The question shows the bare file name; DeleteItem still gets the full path.
    const std::string n = SampleBrowserItem::ShownText(name, false);
    return "Are you sure you want to delete " + t + " " + n + " ? This will affect all presets using this " + t +
           ".\nIf this " + t + " was used in the current preset, it will be removed as well.";
}

void SampleList::PaintContent(juce::Graphics& g)
{
    const auto& rows = GetRows();
    if (rows.empty())
        return;
    const SampleRowStyle& style = GetStyle();
    const juce::Colour faint = style.textColour.withAlpha(static_cast<std::uint8_t>(0x19));
    // Cut to whole pixels: 1.9 draws lines of 1, and anything below 1 draws none.
    const int t = static_cast<int>(style.borderThickness);
    const std::int64_t selected = GetSelectedIndex();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto index = static_cast<std::int64_t>(i);
        // Each row draws only its top line, so the selected row's lower line is the top of the
        // next one: with row 2 selected, the lines at rows 2 and 3 are highlighted. The i > 0 test
        // keeps row 0 from matching when nothing is selected, as its index - 1 equals -1.
        const bool nearSelected = index == selected || (i > 0 && index - 1 == selected);
        g.setColour(nearSelected ? style.selectedTextColour : faint);
        const juce::Rectangle<int> b = rows[i]->getBounds();
        g.fillRect(b.getX(), b.getY(), b.getWidth(), t);
    }
    // The last row has no successor to draw its lower line, so it is drawn here, just below the
    // row's bounds.
    const juce::Rectangle<int> last = rows.back()->getBounds();
    g.setColour(selected == static_cast<std::int64_t>(rows.size() - 1) ? style.selectedTextColour : faint);
    g.fillRect(last.getX(), last.getBottom(), last.getWidth(), t);
}

} // namespace Kestova::JuceKestovaLib
