// The playlist editor view's editing of item sets: where a set may go, paste and move, duplication,
// drags inside the view and presets dropped in from another component, and the view as a source
// of dragged presets. Paste, move and duplication look their sources up again by file path and
// song name when they run, since every change rebuilds the item list.

#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/PresetBrowserViews/PlaylistComponent.h"
#include "jucekestovalib/src/widgets/ZoomableComponent.h"

#include <algorithm>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;
using WrapperLib::PlaylistController;

namespace {

// Gives null when the source component was deleted during the drag or does not implement the
// interface, so callers must test the result.
IPresetDragSource* PresetSource(const juce::DragAndDropTarget::SourceDetails& details)
{
    return dynamic_cast<IPresetDragSource*>(details.sourceComponent.get());
}

// True when the values follow each other without a gap (in the set's ascending order).
bool Consecutive(const std::vector<int>& values)
{
    // Starting at 1 makes an empty or one-element list count as consecutive: {4, 5, 6} passes, {4,
    // 6} does not.
    for (std::size_t i = 1; i < values.size(); ++i)
        if (values[i] != values[i - 1] + 1)
            return false;
    return true;
}

} // namespace

// Splits a mixed selection into two lists with different units: `songs` receives song indices,
// `entries` receives item indices. Entries come out ascending because the set is walked in order.
// Indices outside the current list are skipped, so those in `entries` can index the list directly
// until it next changes.
void PlaylistComponent::SplitItems(const std::set<int>& items, std::vector<std::int32_t>& songs,
                                   std::vector<int>& entries) const
{
    const auto& list = mPlaylists.GetItems();
    for (const int item : items) {
        if (item < 0 || static_cast<std::size_t>(item) >= list.size())
            continue;
        const PlaylistController::Item& record = list[static_cast<std::size_t>(item)];
        if (record.mIsSongHeader)
            songs.push_back(record.mPlaylist.mIndex);
        else
            entries.push_back(item);
    }
}

// Turns a song index into the index of its header item, or -1 when no header matches. GetDropIndex
// asks for song b + 1 and takes -1 to mean that b is the last song.
int PlaylistComponent::SongHeaderItem(std::int32_t song) const
{
    const auto& list = mPlaylists.GetItems();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].mIsSongHeader && list[i].mPlaylist.mIndex == song)
            return static_cast<int>(i);
    return -1;
}

// An index out of range, such as the -1 used for no song, counts as 0 entries, so callers may ask
// before they have checked the song.
std::int32_t PlaylistComponent::EntryCount(std::int32_t song) const
{
    if (song < 0 || static_cast<std::size_t>(song) >= mPlaylists.GetPlaylists().size())
        return 0;
    return static_cast<std::int32_t>(mPlaylists.GetPlaylist(song).mEntries.size());
}

std::string PlaylistComponent::SongNameOfItem(int item) const
{
    const auto& list = mPlaylists.GetItems();
    if (item < 0 || static_cast<std::size_t>(item) >= list.size())
        return {};
    return list[static_cast<std::size_t>(item)].mPlaylist.mName;
}

// With `insert` the result means "place after this item": the upper half of item i gives i - 1,
// the lower half gives i. For a first item at y 0 and 40 pixels high, y 10 gives -1 (before
// everything) and y 30 gives 0. A point that hits nothing also gives -1.
int PlaylistComponent::GetItemIndexAt(juce::Point<int> point, bool insert) const
{
    if (GetItemCount() == 0)
        return -1;
    int previousBottom = -1, last = -1;
    for (int i = 0; i < GetItemCount(); ++i) {
        const Button* item = GetItem(i);
        if (!item->isVisible())
            continue;
        // The hit area of an item starts where the previous visible one ended, so a gap between
        // two items belongs to the lower one.
        const int top = previousBottom < 0 ? item->getY() : previousBottom;
        if (point.y >= top && point.y < item->getBottom() && point.x >= item->getX() && point.x < item->getRight()) {
            // Item i - 1 may be a hidden one: above the header that follows a closed song, the
            // place is after that closed song's last entry.
            if (insert && point.y < item->getY() + item->getHeight() / 2)
                return i - 1;
            return i;
        }
        previousBottom = item->getBottom();
        last = i;
    }
    // A point below everything counts as after the last item on screen, whatever its x. With the
    // last song closed, that item is its header.
    if (last >= 0 && (point.y >= getHeight() || point.y >= GetItem(last)->getBottom()))
        return last;
    return -1;
}

// Returns the item to drop after, -1 for the place before the first song, or -2 when the drop is
// refused. Entries need a song with room for them, while songs dropped alone snap to the nearer
// edge of the song under the point. A move that would leave the order unchanged is refused, but a
// copy to the same place is not.
int PlaylistComponent::GetDropIndex(juce::Point<int> point, const std::set<int>& items, bool copy) const
{
    int a = GetItemIndexAt(point, true);
    const std::int32_t b = a >= 0 ? mPlaylists.GetSongIndexOfItem(a) : -1;
    std::vector<std::int32_t> songs;
    std::vector<int> entries;
    SplitItems(items, songs, entries);
    bool ok = entries.empty() || a != -1;
    // Without a song at the point there is nothing for entries to join, so only a set made of
    // songs can still pass.
    if (b < 0) {
        ok = ok && entries.empty();
    } else {
        std::int32_t incoming = 0;
        // Entries moved within song b do not add to its size. Moving three entries of which two
        // are already in b needs room for one; copying the same three needs room for three.
        for (const int entry : entries)
            if (copy || mPlaylists.GetSongIndexOfItem(entry) != b)
                ++incoming;
        ok = ok && EntryCount(b) + incoming <= mPlaylists.GetMaxPresetsPerPlaylist();
    }
    if (copy)
        return ok ? a : -2;
    // Entries {4, 5} dropped after 3, 4 or 5 would end up where they are. A set with a gap, such
    // as {4, 6}, is let through because the move closes the gap.
    if (songs.empty() && !entries.empty() && Consecutive(entries) && a >= entries.front() - 1 && a <= entries.back())
        ok = false;
    // A set holding entries keeps the exact item as its target, even if songs are in it too. From
    // here on the set holds songs alone.
    if (!entries.empty())
        return ok ? a : -2;
    const int lastItem = GetItemCount() - 1;
    if (!songs.empty() && a > -1 && b >= 0) {
        const int h = SongHeaderItem(b);
        // -1 here means that b is the last song, whose lower edge is then the bottom of the last
        // item instead of the next header's top.
        const int g = SongHeaderItem(b + 1);
        const Button* header = GetItem(h);
        const Button* next = GetItem(g >= 0 ? g : lastItem);
        // The last song closed: its header is its last item on screen.
        if (g < 0 && next != nullptr && !next->isVisible())
            next = header;
        if (header != nullptr && next != nullptr) {
            // With the header at y 100 and the next header at y 200 the middle is 150: y 120 puts
            // the songs before b (h - 1), y 170 after b's last entry (g - 1). A song can therefore
            // not land between the entries of another.
            const int middle = header->getY() / 2 + (g >= 0 ? next->getY() : next->getBottom()) / 2;
            if (point.y < middle)
                a = h - 1;
            else
                a = g >= 0 ? g - 1 : lastItem;
        }
    }
    if (!songs.empty()) {
        std::vector<int> sorted(songs.begin(), songs.end());
        std::sort(sorted.begin(), sorted.end());
        // A block of neighbouring songs does not move when dropped on itself or on either of its
        // edges. For songs 1 and 2 with headers at items 4 and 8, and song 3's header at 12, every
        // target from 3 to 11 is refused.
        if (Consecutive(sorted)) {
            const int firstHeader = SongHeaderItem(sorted.front());
            const int nextHeader = SongHeaderItem(sorted.back() + 1);
            const int end = nextHeader >= 0 ? nextHeader - 1 : lastItem;
            if (a >= firstHeader - 1 && a <= end)
                ok = false;
        }
    }
    return ok ? a : -2;
}

// Takes the target in GetDropIndex's terms: -2 does nothing, and -1 is accepted for a move but not
// for a copy, which needs an item to go after. Sources are turned into names and paths here, while
// the indices in `items` still fit the list. The posted work owns copies of them, so the caller's
// set may change meanwhile.
void PlaylistComponent::PasteItems(int target, const std::set<int>& items, bool copy, bool fromClipboard)
{
    if (target < -1 || (copy && target < 0))
        return;
    const auto& list = mPlaylists.GetItems();
    std::vector<std::string> names, paths;
    for (const int item : items) {
        if (item < 0 || static_cast<std::size_t>(item) >= list.size())
            continue;
        const PlaylistController::Item& record = list[static_cast<std::size_t>(item)];
        if (record.mIsSongHeader)
            names.push_back(record.mPlaylist.mName);
        else
            paths.push_back(record.mEntry.mFilePath);
    }
    const std::int32_t song = target >= 0 ? mPlaylists.GetSongIndexOfItem(target) : -1;
    Post([this, target, song, names, paths, copy, fromClipboard] {
        if (copy)
            ApplyCopy(target, song, names, paths, fromClipboard);
        else
            ApplyMove(target, song, names, paths);
    });
}

// Entries go in first, while `song` and the position taken from the target item still fit the
// list; the songs follow directly after `song`.
void PlaylistComponent::ApplyCopy(int target, std::int32_t song, const std::vector<std::string>& names,
                                  const std::vector<std::string>& paths, bool fromClipboard)
{
    const auto& list = mPlaylists.GetItems();
    if (target < 0 || static_cast<std::size_t>(target) >= list.size())
        return;
    const PlaylistController::Item& at = list[static_cast<std::size_t>(target)];
    // After a header means the top of the song, position 0; after the entry at position 2 means
    // position 3.
    const std::int32_t position = at.mIsSongHeader ? 0 : at.mEntry.mPosition + 1;
    if (!paths.empty())
        mPlaylists.DropInConcert(paths, song, position);
    bool failed = false;
    std::int32_t destination = song + 1;
    for (const std::string& name : names) {
        // The file paths are collected before CreatePlaylist changes the list they are read from.
        // The first song with the name is taken, and a name that no longer exists is passed over
        // without a message.
        std::vector<std::string> sources;
        bool found = false;
        for (const PlaylistController::Playlist& playlist : mPlaylists.GetPlaylists()) {
            if (playlist.mName == name) {
                for (const auto& entry : playlist.mEntries)
                    sources.push_back(entry.mFilePath);
                found = true;
                break;
            }
        }
        if (!found)
            continue;
        if (mPlaylists.CreatePlaylist(name, destination, true)) {
            if (!sources.empty())
                mPlaylists.DropInConcert(sources, destination, -1);
            // Advances after a success only, so the copies stay in order without a gap: pasting A
            // and B after song 2 aims at 3 and 4, but if A fails, B goes to 3.
            ++destination;
        } else {
            failed = true;
        }
    }
    if (failed)
        ShowMessage("Copy/Paste Error", "An error occured while copying playlists.");
    // The clipboard holds item indices, which the insertions above have shifted. It is refilled by
    // looking each source up again, so that a further paste takes the same sources; those not
    // found drop out.
    if (fromClipboard) {
        mClipboard.clear();
        for (const std::string& path : paths)
            if (const std::int32_t item = mPlaylists.FindItemByPath(path); item != -1)
                mClipboard.insert(item);
        for (const std::string& name : names) {
            for (const PlaylistController::Playlist& playlist : mPlaylists.GetPlaylists()) {
                if (playlist.mName == name) {
                    if (const int header = SongHeaderItem(playlist.mIndex); header >= 0)
                        mClipboard.insert(header);
                    break;
                }
            }
        }
        mClipboardCopy = true;
    }
}

// Moves one source at a time and keeps the target pointing at the item just placed, so that the
// sources end up behind the target in the order given. Entries are handled before songs.
void PlaylistComponent::ApplyMove(int target, std::int32_t song, const std::vector<std::string>& names,
                                  const std::vector<std::string>& paths)
{
    // `i` is the item to place the next entry after and `j` the slot behind it; the two advance
    // together.
    int i = target, j = target + 1;
    for (const std::string& path : paths) {
        const std::int32_t current = mPlaylists.FindItemByPath(path);
        const auto& list = mPlaylists.GetItems();
        if (current < 0 || i < 0 || static_cast<std::size_t>(i) >= list.size())
            continue;
        if (current == j) {
            // Already right after the target: it stays, and the next one goes after it.
            ++i;
            ++j;
            continue;
        }
        const std::int32_t fromSong = mPlaylists.GetSongIndexOfItem(current);
        const std::int32_t fromPosition = list[static_cast<std::size_t>(current)].mEntry.mPosition;
        const std::int32_t toSong = mPlaylists.GetSongIndexOfItem(i);
        const PlaylistController::Item& at = list[static_cast<std::size_t>(i)];
        std::int32_t toPosition = at.mIsSongHeader ? 0 : at.mEntry.mPosition + 1;
        // Taking an entry out pulls the later ones of its song up by one. Moving position 1 behind
        // position 4 gives 5 at first, and 4 once the entry's own removal is counted.
        if (fromSong == toSong && fromPosition < toPosition)
            --toPosition;
        mPlaylists.MoveEntry(fromSong, fromPosition, toSong, toPosition);
        // An entry from below lands at i + 1, so the target advances to it. One from above leaves
        // a hole that shifts the target up, and the moved entry itself is then at i: with target 5
        // and source 2, the old item 5 becomes 4 and the moved one 5.
        if (i < current) {
            ++i;
            ++j;
        }
    }
    // `k` is the song to place the next one after, and -1 puts the first one at the front.
    std::int32_t k = song;
    for (const std::string& name : names) {
        std::int32_t last = -1;
        for (const PlaylistController::Playlist& playlist : mPlaylists.GetPlaylists()) {
            if (playlist.mName == name) {
                last = playlist.mIndex;
                break;
            }
        }
        if (last < 0 || k == last)
            continue;
        // The same shift as for entries: with k 1, song 4 goes to index 2 and k becomes 2. With k
        // 3, song 0 goes to index 3, because its removal moves the old song 3 to 2, and k already
        // names the moved song.
        mPlaylists.MovePlaylist(last, last >= k ? k + 1 : k);
        if (k < last)
            ++k;
    }
}

// Entry copies go into the song of their original, song copies to the end of the list. The
// selection is read before posting; songs are kept as indices, since neither step puts a new song
// in front of an existing one.
void PlaylistComponent::DuplicateSelection()
{
    std::vector<std::int32_t> songs;
    std::vector<int> entries;
    SplitItems(mSelection, songs, entries);
    std::vector<std::string> paths;
    const auto& list = mPlaylists.GetItems();
    for (const int item : entries)
        paths.push_back(list[static_cast<std::size_t>(item)].mEntry.mFilePath);
    // Ascending order gives the copies the same order as their originals.
    std::sort(songs.begin(), songs.end());
    Post([this, songs, paths] {
        for (const std::string& path : paths) {
            const std::int32_t current = mPlaylists.FindItemByPath(path);
            const std::int32_t song = mPlaylists.GetSongIndexOfItem(current);
            const int header = SongHeaderItem(song);
            if (current < 0 || header < 0)
                continue;
            // The items after a header are its entries, so this is the entry's own position:
            // header 4 and entry 7 give 2.
            mPlaylists.DropInConcert({path}, song, current - header - 1);
        }
        bool failed = false;
        auto count = static_cast<std::int32_t>(mPlaylists.GetPlaylists().size());
        for (const std::int32_t song : songs) {
            if (song < 0 || static_cast<std::size_t>(song) >= mPlaylists.GetPlaylists().size())
                continue;
            // Copied by value, because CreatePlaylist changes the list that a reference would
            // point into.
            const PlaylistController::Playlist source = mPlaylists.GetPlaylist(song);
            if (mPlaylists.CreatePlaylist(source.mName, count, true)) {
                std::vector<std::string> sources;
                for (const auto& entry : source.mEntries)
                    sources.push_back(entry.mFilePath);
                if (!sources.empty())
                    mPlaylists.DropInConcert(sources, count, -1);
                // Moves on after a success only, so `count` stays equal to the number of songs:
                // with five songs, copies of songs 1 and 3 become 5 and 6.
                ++count;
            } else {
                failed = true;
            }
        }
        if (failed)
            ShowMessage("Duplicate Error", "An error occured while duplicating playlists.");
    });
}

// ---- Drag and drop --------------------------------------------------------------------------------------

bool PlaylistComponent::isInterestedInDragSource(const SourceDetails& details)
{
    // The view's own drags are accepted whatever they carry. From another component a preset
    // source is needed, and one whose description is kPlaylistDrag is turned down.
    if (details.sourceComponent.get() == this)
        return true;
    return PresetSource(details) != nullptr && details.description.toString() != kPlaylistDrag;
}

// With mPrepared set, a drag that starts in this view is handled like presets from outside: it
// adds to a song instead of moving the selection.
bool PlaylistComponent::IsInternalDrag(const SourceDetails& details) const
{
    return details.sourceComponent.get() == this && !mPrepared;
}

void PlaylistComponent::ShowDraggingLine(int y)
{
    // Centres the 5-pixel line on y and keeps it inside the view: at height 300, y 0 gives top 0
    // and y 300 gives 295. The outer max keeps the top at 0 in a view lower than the line.
    const int top = std::max(0, std::min(y - 2, getHeight() - 5));
    mDraggingLine->setBounds(0, top, getWidth(), 5);
    mDraggingLine->setVisible(true);
    mDraggingLine->toFront(false);
}

void PlaylistComponent::HideDraggingLine()
{
    mDraggingLine->setVisible(false);
}

// Shows where a drop would go by the same GetDropIndex or GetItemIndexAt calls that itemDropped
// uses, so the line and the drop agree.
void PlaylistComponent::itemDragMove(const SourceDetails& details)
{
    const juce::Point<int> point = details.localPosition;
    if (IsInternalDrag(details)) {
        const int a = GetDropIndex(point, mSelection, false);
        if (a == -2)
            HideDraggingLine();
        else if (a < GetItemCount())
            ShowDraggingLine(a == -1 ? 0 : GetItem(a)->getBottom());
    } else if (IPresetDragSource* source = PresetSource(details)) {
        ShowExternalDropTarget(point, source->DraggedCount());
    }
    // Done for refused places too, with y converted to the coordinates of mZoomable.
    if (mZoomable != nullptr)
        mZoomable->ChildDraggedY(mZoomable->getLocalPoint(this, point).y);
}

void PlaylistComponent::ShowExternalDropTarget(juce::Point<int> point, int count)
{
    const int i = GetItemIndexAt(point, true);
    const std::int32_t song = i >= 0 ? mPlaylists.GetSongIndexOfItem(i) : -1;
    const bool refused = i < 0 || EntryCount(song) + count > mPlaylists.GetMaxPresetsPerPlaylist();
    // Set before UpdateItemColours, so that the colours follow the new target header.
    mDropTargetHeader = refused ? -1 : SongHeaderItem(song);
    UpdateItemColours();
    if (!refused) {
        ShowDraggingLine(i + 1 < GetItemCount() ? GetItem(i + 1)->getY() : GetItem(i)->getBottom());
    } else if (mPlaylists.GetPlaylists().empty()) {
        // An empty list has no item to hit, yet the drop is welcome: DropExternalPresets creates a
        // song for it. The line at the top says so.
        ShowDraggingLine(0);
    } else {
        mDropTargetHeader = -1;
        HideDraggingLine();
    }
    repaint();
}

void PlaylistComponent::itemDropped(const SourceDetails& details)
{
    mItemDropped();
    const juce::Point<int> point = details.localPosition;
    if (!IsInternalDrag(details)) {
        if (IPresetDragSource* source = PresetSource(details))
            DropExternalPresets(point, *source);
    } else {
        const int a = GetDropIndex(point, mSelection, false);
        // -1 is a real target, the place before the first song; -2 alone means refused.
        if (a >= -1)
            PasteItems(a, mSelection, false, false);
    }
    // Clears the line and the header mark, whether or not the drop was accepted.
    itemDragExit(details);
}

// All refusals come before TakeDraggedPresets, so the presets are not taken from the source for a
// drop that has no room. Room is checked for the whole dragged count, including presets that the
// instrument test below leaves out.
void PlaylistComponent::DropExternalPresets(juce::Point<int> point, IPresetDragSource& source)
{
    const int count = source.DraggedCount();
    int i = GetItemIndexAt(point, true);
    if (mPlaylists.GetPlaylists().empty()) {
        if (!mPlaylists.CreateNewPlaylist())
            return;
        // An empty list gave -1, so this becomes 0, the header of the song just created.
        i = i + 1;
    }
    const std::int32_t song = i >= 0 ? mPlaylists.GetSongIndexOfItem(i) : -1;
    const int header = SongHeaderItem(song);
    const std::int32_t entries = EntryCount(song);
    if (i < 0 || song == -1 || header == -1 || entries + count > mPlaylists.GetMaxPresetsPerPlaylist()) {
        CLog::LogMessage("preset", LOG_WARNING,
                         "Cannot add " + std::to_string(count) + "preset on playlist " + std::to_string(song) +
                             " because it already has " + std::to_string(entries) + " presets.");
        return;
    }
    WarnAboutPresetCopy();
    // Presets of another instrument have no place in this instrument's songs (a layered preset
    // of this instrument's parts has one).
    std::vector<PresetData> presets;
    for (PresetData& preset : source.TakeDraggedPresets()) {
        const std::int32_t instrument = preset.mId.mInstrumentId;
        if (instrument != 0 && instrument != kInstrumentZeph && instrument != kInstrumentHostV5) {
            CLog::LogMessage("preset", LOG_WARNING,
                             "Preset " + preset.mId.mName + " belongs to another instrument: not added to a song");
            continue;
        }
        presets.push_back(std::move(preset));
    }
    if (presets.empty())
        return;
    // The song the presets go to opens, so that its new entries show.
    SetHeaderOpen(header, true);
    // The distance from the header is the insert position: on the header itself it is 0, and with
    // header 4 and i 6 it is 2, behind the entries at 0 and 1.
    mPlaylists.AddPresetsToPlaylist(presets, song, i - header);
    repaint();
}

void PlaylistComponent::itemDragExit(const SourceDetails&)
{
    mDropTargetHeader = -1;
    UpdateItemColours();
    HideDraggingLine();
    repaint();
}

// ---- The view as a drag source --------------------------------------------------------------------------

std::vector<PresetData> PlaylistComponent::GetDraggedPresets()
{
    std::vector<PresetData> presets;
    const auto& list = mPlaylists.GetItems();
    for (const int item : mSelection) {
        if (item < 0 || static_cast<std::size_t>(item) >= list.size() || list[static_cast<std::size_t>(item)].mIsSongHeader)
            continue;
        const std::int32_t song = mPlaylists.GetSongIndexOfItem(item);
        const PlaylistController::PlaylistEntry entry =
            mPlaylists.GetPlaylistEntry(song, list[static_cast<std::size_t>(item)].mEntry.mPosition);
        PresetData preset;
        if (!entry.mFilePath.empty() && PresetData::ReadPresetFile(entry.mFilePath, preset, false, true))
            presets.push_back(std::move(preset));
        else
            CLog::LogMessage("internal", LOG_ERROR, "Preset " + entry.mFilePath + " could not be read");
    }
    return presets;
}

// Gives a path for a single dragged preset and an empty string otherwise. Headers in the selection
// are passed over.
std::string PlaylistComponent::GetDraggedPresetPath()
{
    if (DraggedCount() != 1)
        return {};
    const auto& list = mPlaylists.GetItems();
    for (const int item : mSelection)
        if (item >= 0 && static_cast<std::size_t>(item) < list.size() && !list[static_cast<std::size_t>(item)].mIsSongHeader)
            return list[static_cast<std::size_t>(item)].mEntry.mFilePath;
    return {};
}

} // namespace Kestova::JuceKestovaLib
