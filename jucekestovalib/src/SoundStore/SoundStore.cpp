/*
 * Mirrors the store controller into widgets found once in the component tree, and passes what the
 * user does back to that controller. FindChildren fills non-owning pointers, any of which may stay
 * null, and only then registers the view, so the controller's callbacks find their targets set.
 * Commands go to the controller, which re-reads its data and answers through callbacks such as
 * OnStoreListsChanged or ClearResults. A 500 ms timer asks for the lists again while they are
 * hidden or empty, and ends once the store is no longer showing. The current page, held in mPage,
 * decides whether preset comments and pack problems may be seen.
 */
#include "jucekestovalib/src/SoundStore/SoundStore.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/SoundStore/StoreViewModel.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "jucekestovalib/src/widgets/ZoomableComponent.h"
#include "jucekestovalib/src/widgets/TextBox.h"

namespace Kestova::SoundStore {

using JuceKestovaLib::DeclarativeUI::SmartComponent;

SoundStore::SoundStore(const std::string& name, SoundStoreController& store) : SmartComponent(name), mStore(store)
{
    // Show calls grabKeyboardFocus, and JUCE gives the focus to this component itself only if it
    // wants it.
    setWantsKeyboardFocus(true);
    RegisterSignal("PackDownloading", &mPackDownloadingSignal);
    RegisterSignal("StoreInitializing", &mStoreInitializingSignal);
    RegisterSignal("ShowPackPage", &mShowPackPageSignal);
    RegisterSignal("ShowPromos", &mShowPromosSignal);
    RegisterSignal("ShowLatest", &mShowLatestSignal);
    RegisterSignal("ShowCollection", &mShowCollectionSignal);
    RegisterSignal("CollectionTitle", &mCollectionTitleSignal);
    RegisterSignal("CartCount", &mCartCountSignal);
    RegisterSignal("OpenStore", &mOpenStoreSignal);
    RegisterSignal("CloseStore", &mCloseStoreSignal);
    // Any non-zero value counts as open. Opening settles the badge as well as hiding it, so a
    // catalogue that changes later cannot bring it back.
    RegisterSlot<void(int)>("SoundStoreOpened", [this](int open) {
        if (open != 0 && mNewPacksBadge != nullptr) {
            mNewPacksBadge->setVisible(false);
            mBadgeSettled = true;
        }
        mStore.SetStoreOpen(open != 0);
    });
    RegisterSlot<void()>("Buy", [this] {
        // An empty cart never reaches Checkout, so the log gets no answer for it.
        if (mStore.GetCartProductIds().empty())
            return;
        const std::string answer = mStore.Checkout();
        LogNotice("store", "Checkout: " + answer + "\n");
    });
    RegisterSlot<void(const std::string&)>("FilterBanks", [this](const std::string& text) {
        // The text is stored first because RefreshStoreLists builds its search from the
        // controller's copy, not from an argument.
        mStore.SetSearchText(text);
        mStore.RefreshStoreLists();
        // The results show on the home page, whichever page the search was typed over.
        if (!text.empty() && mPage != kHomePage)
            ShowPage(kHomePage);
    });
    RegisterSlot<void()>("ShowHomePage", [this] { ShowPage(kHomePage); });
    RegisterSlot<void()>("ShowLibraryPage", [this] { ShowPage(kLibraryPage); });
    RegisterSlot<void()>("CloseStoreVoid", [this] { CloseStore(); });
}

SoundStore::~SoundStore()
{
    // juce::Timer is a base class, so its own destructor runs after this class's members are gone.
    // Stopping here ends the ticks before that.
    stopTimer();
    // The bar is one of the view's own children: still there while the view goes.
    if (auto* bar = dynamic_cast<JuceKestovaLib::TextBox*>(mSearchBar); bar != nullptr && mSearchEscape != nullptr)
        bar->GetEditor().removeKeyListener(mSearchEscape.get());
    // The controller is told only while it still points here, so another view registered in the
    // meantime keeps its place.
    if (mStore.GetStoreView() == this)
        mStore.SetStoreView(nullptr);
}

// Walks the subtree under the store and sorts each child by type, by entry name or by both. Lists
// and home rows accumulate, while for a single pointer such as mPackPage the last match visited
// wins. The handlers that lead from the widgets to the controller are installed on the way.
void SoundStore::FindChildren()
{
    // InitAfterAllGUILoaded and each Show both come here. A second walk would list the same
    // widgets twice and add another key listener.
    if (mFound)
        return;
    mFound = true;
    std::vector<std::pair<SmartComponent*, int>> pending{{this, 0}};
    // The store's own subtree, searched breadth first (the lists lie a few levels down).
    while (!pending.empty()) {
        // Copied, not referenced: pop_back destroys the element on the next line.
        auto [component, depth] = pending.back();
        pending.pop_back();
        for (const auto& entry : component->GetChildEntries()) {
            SmartComponent* child = entry.mChild.get();
            // The type test and the name tests below are independent, so one widget can be
            // refreshed as a pack list and also shown or hidden as a home row.
            if (auto* list = dynamic_cast<PurchasablePacksFilter*>(child)) {
                mLists.push_back(list);
                // The controller shows the pack page through ClearResults.
                list->SetPackChosenHandler([this](const std::string& name) { mStore.SelectPack(name); });
            } else if (auto* page = dynamic_cast<PackInfoViewer*>(child)) {
                mPackPage = page;
            } else if (auto* results = dynamic_cast<StoreResultList*>(child)) {
                mResults = results;
                results->SetRowListener([this](std::int64_t row, bool clicked) { OnResultRow(row, clicked); });
            } else if (auto* header = dynamic_cast<StoreResultListHeader*>(child)) {
                mResultsHeader = header;
            }
            if (entry.mName == "Store Home Page")
                mHomePage = child;
            else if (entry.mName == "Store Library Page")
                mLibraryPage = child;
            else if (entry.mName == "Store Cart Nb Banks")
                mCartCount = child;
            else if (entry.mName == "Store Cart Total")
                mCartTotal = child;
            else if (entry.mName == "Store Collection Title")
                mCollectionTitle = child;
            else if (entry.mName == "Store Search Results List")
                mSearchResults = child;
            else if (entry.mName == "Store Search Caption")
                mSearchCaption = child;
            else if (entry.mName == "SearchBar SoundStore")
                mSearchBar = child;
            else if (entry.mName == "Sound Store Preset Comments")
                mCommentText = child;
            else if (entry.mName == "Sound Store Comments Container")
                mCommentContainer = child;
            else if (entry.mName == "Store Status")
                mStatusBox = child;
            else if (entry.mName == "Store Status Text")
                mStatusText = child;
            else if (entry.mName == "Store Pack Problem")
                mPackProblem = child;
            if (entry.mName == "Store Latest Caption" || entry.mName == "Sound Banks Latest List" ||
                entry.mName == "Store Promos Caption" || entry.mName == "Sound Banks Promos List" ||
                entry.mName == "Store Collection Title" || entry.mName == "Sound Banks List") {
                mHomeRows.push_back(child);
                // Pushed together with mHomeRows so that both vectors share their indexes. "Store
                // Promos Caption" gives 1, "Sound Banks Latest List" gives 2 and "Store Collection
                // Title" gives 0.
                mHomeRowKinds.push_back(entry.mName == "Store Promos Caption" || entry.mName == "Sound Banks Promos List" ? 1
                                        : entry.mName == "Store Latest Caption" || entry.mName == "Sound Banks Latest List"
                                            ? 2
                                            : 0);
            }
            // The store is depth 0 and components down to depth 32 are opened, so children at
            // depth 33 are still looked at but their own children are not.
            if (depth < 32)
                pending.emplace_back(child, depth + 1);
        }
    }
    if (auto* bar = dynamic_cast<JuceKestovaLib::TextBox*>(mSearchBar); bar != nullptr) {
        // Key listener for the search field. It holds a plain reference to the view, which owns it
        // through mSearchEscape and therefore outlives it.
        struct EscapeCloses final : juce::KeyListener
        {
            explicit EscapeCloses(SoundStore& view) : mView(view) {}
            bool keyPressed(const juce::KeyPress& key, juce::Component*) override
            {
                // Only a bare Escape closes the store. Returning false leaves other keys, and
                // Escape with a modifier, to the text field.
                if (key.getKeyCode() != juce::KeyPress::escapeKey || key.getModifiers().isAnyModifierKeyDown())
                    return false;
                mView.CloseStore();
                // True tells JUCE that the key is used up, so it is not passed on after the store
                // has closed.
                return true;
            }
            SoundStore& mView;
        };
        mSearchEscape = std::make_unique<EscapeCloses>(*this);
        // JUCE keeps only the raw pointer and does not own the listener, which is why the
        // destructor removes it from the editor.
        bar->GetEditor().addKeyListener(mSearchEscape.get());
    }
    mBanksViewport = dynamic_cast<JuceKestovaLib::ZoomableComponent*>(GetChild("Sound Banks Viewport", true));
    if (mBanksViewport == nullptr)
        CLog::LogMessage("browser", LOG_WARNING, "No ZoomableComponent named 'Sound Banks Viewport' found");
    // The badge lives beside STORE in the browser, outside the store.
    if (SmartComponent* root = GetTreeRoot(); root != nullptr)
        mNewPacksBadge = root->GetChild("Left_Panel_SoundStore_New_Icon", true);
    mStore.SetStoreView(this);
    UpdateNewPacksBadge();
}

// Compares the number of offered packs with the number stored when the store was last opened. With
// 12 stored and 15 offered the badge shows and is settled. With 15 and 15 it stays unsettled, so a
// later catalogue change is compared again.
void SoundStore::UpdateNewPacksBadge()
{
    if (mNewPacksBadge == nullptr || mBadgeSettled)
        return;
    const std::int32_t count = mStore.Catalogue().CountOfferedPacks();
    auto& manager = mStore.GetPresetManager();
    float seen = 0.0f;
    if (!manager.GetPreferenceValue(SoundStoreController::kPacksViewedPreference, seen)) {
        // The first look: what the catalogue holds now counts as seen.
        manager.SetPreferenceValue(SoundStoreController::kPacksViewedPreference, static_cast<float>(count), false);
        return;
    }
    // The finite test comes first because converting a NaN or an infinity to an integer is
    // undefined behaviour.
    if (std::isfinite(seen) && static_cast<std::int64_t>(seen) < count) {
        mNewPacksBadge->setVisible(true);
        mNewPacksBadge->repaint();
        mBadgeSettled = true;
    }
}

bool SoundStore::IsNewPacksBadgeShown() const
{
    // isVisible reads the badge's own flag, so the answer does not depend on whether its parents
    // are on screen.
    return mNewPacksBadge != nullptr && mNewPacksBadge->isVisible();
}

void SoundStore::OnCatalogueChanged()
{
    UpdateNewPacksBadge();
}

void SoundStore::OnCatalogueStatusChanged()
{
    UpdateStatus();
}

void SoundStore::UpdatePackProblem()
{
    if (mPackProblem == nullptr)
        return;
    // Away from the pack page the text is empty, which also hides the line below.
    const std::string text = mPackPage != nullptr && mPage == kPackPage ? mPackPage->GetProblemText() : std::string();
    if (mPackProblem->GetText() != text) {
        mPackProblem->SetText(text);
        mPackProblem->repaint();
    }
    mPackProblem->setVisible(!text.empty());
}

void SoundStore::UpdateStatus()
{
    const std::string text = mStore.GetCatalogueStatusText();
    if (text == mStatusShown)
        return;
    // Remembered even when no text widget was found, since GetStatusText answers from it.
    mStatusShown = text;
    if (mStatusText != nullptr) {
        mStatusText->SetText(text);
        mStatusText->repaint();
    }
    if (mStatusBox != nullptr)
        mStatusBox->setVisible(!text.empty());
}

// Sends the new state as signals and also sets the found widgets directly. With show and searching
// both true, the promos and latest signals carry 0, the home rows are hidden, and the search
// caption and result list appear.
void SoundStore::ShowCollection(bool show, bool searching)
{
    // The offers and the latest packs show only when they hold packs: no empty row, no caption.
    const bool promos = !searching && !mStore.GetPromosList().empty();
    const bool latest = !searching && !mStore.GetLatestList().empty();
    mShowPromosSignal(promos ? 1 : 0);
    mShowLatestSignal(latest ? 1 : 0);
    mShowCollectionSignal(show ? 1 : 0);
    mCollectionTitleSignal(searching ? "SEARCH RESULTS" : "COLLECTION");
    // The search's results take the home page's place of its three lists.
    for (std::size_t i = 0; i < mHomeRows.size(); ++i) {
        const int kind = i < mHomeRowKinds.size() ? mHomeRowKinds[i] : 0;
        // Kinds 1 and 2 follow their own list's content. Kind 0, the collection, needs show to be
        // true and no search to be running.
        mHomeRows[i]->setVisible(kind == 1 ? promos : kind == 2 ? latest : show && !searching);
    }
    if (mSearchResults != nullptr)
        mSearchResults->setVisible(show && searching);
    if (mSearchCaption != nullptr)
        mSearchCaption->setVisible(show && searching);
    if (mCollectionTitle != nullptr)
        mCollectionTitle->SetText(searching ? "SEARCH RESULTS" : "COLLECTION");
}

// The controller calls this when asked for its lists while the preset library is being checked.
// Rows are hidden but keep their content, and UpdateStatus then shows the reason.
void SoundStore::HideStoreLists()
{
    mShowPromosSignal(0);
    mShowLatestSignal(0);
    mShowCollectionSignal(0);
    mCollectionTitleSignal("COLLECTION");
    for (juce::Component* row : mHomeRows)
        row->setVisible(false);
    if (mSearchResults != nullptr)
        mSearchResults->setVisible(false);
    if (mSearchCaption != nullptr)
        mSearchCaption->setVisible(false);
    if (mCollectionTitle != nullptr)
        mCollectionTitle->SetText("COLLECTION");
    UpdateStatus();
    // Asked again until the check has ended and the lists could be read.
    mListsHidden = true;
    // A running timer is left alone because starting it again would restart its countdown. A store
    // that is not showing gets its timer from Show.
    if (isShowing() && !isTimerRunning())
        startTimer(500);
}

void SoundStore::ShowPresetComment(const std::string& comment)
{
    if (mCommentText == nullptr)
        return;
    mCommentText->SetText(comment);
    mCommentText->repaint();
    // The strip needs a comment and the pack page. ShowPage sets mPage before it calls here, so
    // leaving that page hides the strip.
    if (mCommentContainer != nullptr)
        mCommentContainer->setVisible(!comment.empty() && mPage == kPackPage);
}

void SoundStore::OnResultRow(std::int64_t row, bool)
{
    if (mCommentText == nullptr || mResults == nullptr)
        return;
    const auto& rows = mStore.GetResults();
    // Off the rows: the selected row's comment, or none.
    if (row < 0)
        row = mResults->GetSelectedRow();
    // The selected row may also be negative or lie past the end of a shorter list. With 5 rows,
    // row 4 is the last that has a comment and row 5 clears the strip.
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) {
        ShowPresetComment({});
        return;
    }
    ShowPresetComment(mStore.GetPresetComment(rows[static_cast<std::size_t>(row)].filePath));
}

// Without a search it returns at once, which spares closing the store a re-read. Otherwise the
// field and the controller's text are emptied before the lists are read, so they come back
// unfiltered.
void SoundStore::ClearSearch()
{
    if (mStore.GetSearchText().empty())
        return;
    if (mSearchBar != nullptr)
        mSearchBar->SetText("");
    mStore.SetSearchText("");
    mStore.RefreshStoreLists();
}

void SoundStore::InitAfterAllGUILoaded()
{
    FindChildren();
    SmartComponent* root = GetTreeRoot();
    mMessagePopup = root != nullptr ? dynamic_cast<JuceKestovaLib::MessagePopup*>(root->GetChild("MessagePopup", true))
                                    : nullptr;
    if (mMessagePopup == nullptr)
        CLog::LogMessage("gui", LOG_ERROR, "SoundStore: message popup not found !");
    OnStoreListsChanged();
    ShowPage(kHomePage);
}

// Shows one page and hides the others. mPage is set first because UpdatePackProblem and
// ShowPresetComment read it further down.
void SoundStore::ShowPage(std::int32_t page)
{
    mPage = page;
    if (mHomePage != nullptr)
        mHomePage->setVisible(page == kHomePage);
    if (mLibraryPage != nullptr)
        mLibraryPage->setVisible(page == kLibraryPage);
    if (mPackPage != nullptr) {
        mPackPage->setVisible(page == kPackPage);
        if (page == kPackPage)
            mPackPage->Refresh();
    }
    if (mResults != nullptr) {
        mResults->setVisible(page == kPackPage);
        mResults->RowsChanged();
    }
    // Forgetting the keys makes the next non-empty results count as changed, even if they are the
    // same rows as before.
    mShownRowKeys.clear();
    if (mResultsHeader != nullptr)
        mResultsHeader->setVisible(page == kPackPage);
    UpdatePackProblem();
    // Leaving the pack page also deselects the pack. The empty name makes the controller clear the
    // lists' selections and its result rows.
    if (page != kPackPage) {
        mStore.SelectPack({});
        ShowPresetComment({});
    }
    repaint();
}

void SoundStore::ShowCartTotals()
{
    const std::size_t count = mStore.GetCartCount();
    if (mCartCount != nullptr) {
        mCartCount->SetText(CartCountText(count));
        mCartCount->repaint();
    }
    mCartCountSignal(static_cast<int>(count));
    if (mCartTotal != nullptr) {
        mCartTotal->SetText(mStore.GetCartTotalText());
        mCartTotal->repaint();
    }
}

// Calls the base class's Hide and repeats the steps of this class's own Hide around it. The signal
// goes out last, when the store is hidden and the controller has been told.
void SoundStore::CloseStore()
{
    ClearSearch();
    SmartComponent::Hide({});
    stopTimer();
    mStore.SetStoreOpen(false);
    mCloseStoreSignal();
}

bool SoundStore::FocusSearchBar()
{
    auto* bar = dynamic_cast<JuceKestovaLib::TextBox*>(mSearchBar);
    // JUCE expects a component to be on screen when it grabs the focus, so a hidden bar is refused
    // and the caller gets false.
    if (bar == nullptr || !bar->isShowing())
        return false;
    bar->GetEditor().grabKeyboardFocus();
    return true;
}

void SoundStore::Show(const std::string& text)
{
    SmartComponent::Show(text);
    FindChildren();
    if (mNewPacksBadge != nullptr) {
        mNewPacksBadge->setVisible(false);
        mBadgeSettled = true;
    }
    // Comes before ShowPage because it prunes the cart and re-reads the lists, so the home page
    // appears with current content.
    mStore.SetStoreOpen(true);
    // A catalogue that could not be fetched is asked for again each time the store opens.
    mStore.RetryCatalogue();
    UpdateStatus();
    ShowPage(kHomePage);
    // A catalogue that arrives while the preset folders are still checked is listed once they are.
    mEmptyChecks = 0;
    startTimer(500);
    if (isShowing())
        grabKeyboardFocus();
}

void SoundStore::Hide(const std::string& text)
{
    ClearSearch();
    SmartComponent::Hide(text);
    stopTimer();
    mStore.SetStoreOpen(false);
}

void SoundStore::timerCallback()
{
    if (!isShowing()) {
        stopTimer();
        return;
    }
    // These ticks do not count towards the limit below. OnStoreListsChanged clears the flag once
    // the controller could read its lists.
    if (mListsHidden) {
        mStore.RefreshStoreLists();
        return;
    }
    // Stays true only if no list holds a name. At 500 ms a tick, 60 empty checks make 30 seconds,
    // and the next one stops the timer. Show sets the count back to zero.
    bool empty = true;
    for (PurchasablePacksFilter* list : mLists)
        empty = empty && list->GetNames().empty();
    // Asked again for half a minute at most: a store without a catalogue stays empty.
    if (empty && ++mEmptyChecks <= 60)
        mStore.RefreshStoreLists();
    else
        stopTimer();
}

void SoundStore::OnStoreListsChanged()
{
    mListsHidden = false;
    for (PurchasablePacksFilter* list : mLists)
        list->Refresh();
    ShowCartTotals();
    const bool searching = !mStore.GetSearchText().empty();
    // A search shows the collection area even without a hit, so its caption stays visible. Without
    // a search the area needs at least one pack.
    ShowCollection(searching || !mStore.GetAllPacksList().empty(), searching);
    UpdateStatus();
}

void SoundStore::OnStoreInitializing(bool initializing)
{
    mStoreInitializingSignal(initializing ? 1 : 0);
}

void SoundStore::OnPackDownloading(bool downloading)
{
    mPackDownloadingSignal(downloading ? 1 : 0);
}

void SoundStore::OnPackStateChanged(std::int32_t productId, std::int32_t)
{
    for (PurchasablePacksFilter* list : mLists)
        list->UpdatePack(productId);
    // The pack page is redrawn only for the pack it shows, while each list is offered the change
    // and looks for the id itself.
    if (mPackPage != nullptr && mStore.GetCurrentPack().productId == productId) {
        mPackPage->Refresh();
        UpdatePackProblem();
    }
}

void SoundStore::OnDownloadProgress(std::int32_t productId, double)
{
    for (PurchasablePacksFilter* list : mLists)
        list->UpdatePack(productId);
    if (mPackPage != nullptr && mStore.GetCurrentPack().productId == productId)
        mPackPage->Refresh();
}

// Compares the keys in order, so a new sort order counts as a change just as added or removed rows
// do. Equal keys leave scroll and selection alone.
void SoundStore::ResetRowsIfChanged()
{
    std::vector<std::int64_t> keys;
    for (const StoreResultRow& row : mStore.GetResults())
        keys.push_back(row.key);
    if (keys == mShownRowKeys)
        return;
    mShownRowKeys = std::move(keys);
    if (mResults != nullptr)
        mResults->RowsChanged();
}

// Brings up the pack page for rows the controller has already queried. SelectPack calls it after
// UpdateResults and before SelectFirstResult, which needs the page visible to take the focus.
void SoundStore::ClearResults()
{
    // A chosen pack's presets are listed by name, ascending, from the top, none selected.
    if (mStore.GetResultsOrderColumn() != kColumnName || !mStore.IsResultsOrderAscending())
        mStore.SetResultsOrder(kColumnName, true);
    if (mPage != kPackPage)
        ShowPage(kPackPage);
    mShownRowKeys.clear();
    ResetRowsIfChanged();
    if (mResults != nullptr)
        mResults->RowsChanged();
    ShowPresetComment({});
    mShowPackPageSignal();
}

void SoundStore::SelectFirstResult()
{
    if (mResults == nullptr || mStore.GetResults().empty())
        return;
    if (mResults->isShowing())
        mResults->grabKeyboardFocus();
    mResults->ShowRow(0);
    mResults->TakeRow(0);
}

void SoundStore::SelectPresetByName(const std::string& name)
{
    if (mResults == nullptr)
        return;
    const auto& rows = mStore.GetResults();
    // The first row with the name wins if several share it. Without a match the selection stays as
    // it is.
    for (std::size_t row = 0; row < rows.size(); ++row)
        if (rows[row].name == name) {
            mResults->ShowRow(static_cast<std::int64_t>(row));
            mResults->TakeRow(static_cast<std::int64_t>(row));
            return;
        }
}

void SoundStore::OpenStore()
{
    mOpenStoreSignal();
    // Show runs only if nothing that listens to the signal has made the store visible already.
    if (!isVisible())
        Show({});
}

std::int64_t SoundStore::GetCurrentResultRow() const
{
    if (mResults == nullptr)
        return -1;
    // The current row comes first, then the selected one. Without a result list the answer is -1,
    // which StepStoreResult takes as no row yet.
    return mResults->GetCurrentRow() >= 0 ? mResults->GetCurrentRow() : mResults->GetSelectedRow();
}

void SoundStore::SetCurrentResultRow(std::int64_t row)
{
    if (mResults == nullptr)
        return;
    mResults->SetCurrentRow(row);
    // Called by hand so that the comment strip follows a row set by the controller.
    OnResultRow(row, false);
}

void SoundStore::SelectResultRow(std::int64_t row)
{
    if (mResults != nullptr)
        mResults->SelectRow(row);
}

bool SoundStore::IsShowingListPage() const
{
    return isShowing() && mPage != kPackPage;
}

// UpdateResults ends here each time, even when the rows are unchanged, so the list is reset only
// through the key comparison.
void SoundStore::OnCurrentPackChanged()
{
    if (mPackPage != nullptr)
        mPackPage->Refresh();
    ResetRowsIfChanged();
    if (mResultsHeader != nullptr)
        mResultsHeader->repaint();
    UpdatePackProblem();
    ShowPresetComment({});
}

} // namespace Kestova::SoundStore
