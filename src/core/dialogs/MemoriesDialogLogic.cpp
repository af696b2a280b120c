/*
 * Converts between the Memories dialog's rows of list positions and the stored table indices of
 * sixteen memories. BuildMemoryLists makes the lists; LoadMemoriesForm maps each stored index to
 * its list position, MemoriesOf and StoreMemories map positions back to indices, and
 * FillRowFromDecoder moves positions to match a decoder status frame. The speed, shift and mark
 * lists hold every table entry in order, so there a position equals its index, while the mode list
 * holds the entries OfferedModes gives, each with its own index, so it is searched by data.
 */
#include "core/dialogs/MemoriesDialogLogic.h"

#include "core/model/Text.h"

namespace q7400 {

namespace {

// Each entry's data is its position in the table, from 0 to N-1.
template <std::size_t N>
std::vector<ListEntry> Entries(const std::array<std::string, N>& table) {
    std::vector<ListEntry> list;
    for (std::size_t i = 0; i < N; ++i) {
        list.push_back({table[i], static_cast<int>(i)});
    }
    return list;
}

// The entry at position, or 0 when the position is outside the list (nothing selected).
int DataAt(const std::vector<ListEntry>& list, int position) {
    if (position < 0 || static_cast<std::size_t>(position) >= list.size()) {
        return 0;
    }
    return list[static_cast<std::size_t>(position)].data;
}

// The list position whose entry reads exactly text, or -1.
int PositionOfText(const std::vector<ListEntry>& list, std::string_view text) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The entry is trimmed of spaces before the comparison; the text from TrailingNumber
        // arrives already trimmed.
        if (TrimSpaces(list[i].text) == text) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The digits that end a panel text ("MK=2125" gives "2125").
std::string_view TrailingNumber(std::string_view text) {
    text = TrimSpaces(text);
    std::size_t start = text.size();
    // Walks back from the end over digits only: "MK=" yields an empty view, which
    // FillRowFromDecoder treats as no reading.
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') {
        --start;
    }
    return text.substr(start);
}

}  // namespace

MemoryLists BuildMemoryLists(const ParameterTables& tables, int promVers) {
    MemoryLists lists;
    for (const OfferedMode& m : OfferedModes(tables, promVers)) {
        lists.mode.push_back({m.name, m.index});
    }
    lists.speed = Entries(tables.SpeedNames);
    lists.shift = Entries(tables.ShiftNames);
    lists.mark = Entries(tables.MarkNames);
    return lists;
}

int PositionOf(const std::vector<ListEntry>& list, int data) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].data == data) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

MemoriesForm LoadMemoriesForm(const MemoryLists& lists, const SettingsStore& store) {
    MemoriesForm form;
    for (int n = 0; n < 16; ++n) {
        const StoredMemory m = store.memory(n);
        MemoryRow& row = form[static_cast<std::size_t>(n)];
        // A stored index not in the list shows position 0, so OK then stores the first entry's
        // index in its place.
        row.mode = PositionOf(lists.mode, m.mode);
        row.speed = PositionOf(lists.speed, m.speed);
        row.shift = PositionOf(lists.shift, m.shift);
        row.mark = PositionOf(lists.mark, m.mark);
        row.comment = m.comment;
    }
    return form;
}

std::array<StoredMemory, 16> MemoriesOf(const MemoriesForm& form, const MemoryLists& lists) {
    std::array<StoredMemory, 16> memories;
    for (std::size_t n = 0; n < form.size(); ++n) {
        const MemoryRow& row = form[n];
        StoredMemory& m = memories[n];
        m.mode = DataAt(lists.mode, row.mode);
        m.speed = DataAt(lists.speed, row.speed);
        m.shift = DataAt(lists.shift, row.shift);
        m.mark = DataAt(lists.mark, row.mark);
        // substr keeps a comment of kMaxCommentLength or fewer characters whole.
        m.comment = row.comment.substr(0, kMaxCommentLength);
    }
    return memories;
}

void StoreMemories(const MemoriesForm& form, const MemoryLists& lists, const SettingsStore& store) {
    // All sixteen memories are converted before the first write.
    const std::array<StoredMemory, 16> memories = MemoriesOf(form, lists);
    for (std::size_t n = 0; n < memories.size(); ++n) {
        store.setMemory(static_cast<int>(n), memories[n]);
    }
}

void FillRowFromDecoder(MemoryRow& row, const MemoryLists& lists, const DecoderStatus& status) {
    // The mode as the status frame decoder named it: the first table name holding the panel's text.
    if (!status[Field::MOD].empty() && status.mode) {
        for (std::size_t i = 0; i < lists.mode.size(); ++i) {
            if (lists.mode[i].data == *status.mode) {
                row.mode = static_cast<int>(i);
            }
        }
    }
    auto set = [](int& position, const std::vector<ListEntry>& list, std::string_view text) {
        // An empty trailing number skips the search, and an unmatched text leaves the position
        // unchanged.
        const int at = text.empty() ? -1 : PositionOfText(list, text);
        if (at >= 0) {
            position = at;
        }
    };
    set(row.speed, lists.speed, TrailingNumber(status[Field::SPD]));
    set(row.shift, lists.shift, TrailingNumber(status[Field::SHT]));
    set(row.mark, lists.mark, TrailingNumber(status[Field::MKF]));
}

}  // namespace q7400
