#include "core/dialogs/MemoriesDialogLogic.h"

#include "core/model/Common.h"
#include "core/settings/Options.h"
#include "core/settings/Registry.h"

namespace q7400 {

namespace {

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
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') {
        --start;
    }
    return text.substr(start);
}

}  // namespace

MemoryLists BuildMemoryLists(const ParameterTables& tables, int promVers) {
    MemoryLists lists;
    for (int k = 0; k <= tables.ModeMax && k < static_cast<int>(tables.ModeNames.size()); ++k) {
        if (!IsHiddenMode(k, promVers)) {
            lists.mode.push_back({tables.ModeNames[static_cast<std::size_t>(k)], k});
        }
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

StoredMemory ReadStoredMemory(int n) {
    StoredMemory m;
    m.mode = ReadRegValue(kAppKey, "", MemoryValueName(n, MemoryField::Mode), std::int32_t{1});
    m.speed = ReadRegValue(kAppKey, "", MemoryValueName(n, MemoryField::Speed), std::int32_t{1});
    m.shift = ReadRegValue(kAppKey, "", MemoryValueName(n, MemoryField::Shift), std::int32_t{1});
    m.mark = ReadRegValue(kAppKey, "", MemoryValueName(n, MemoryField::Mark), std::int32_t{1});
    m.comment = ReadRegValue(kAppKey, "", MemoryValueName(n, MemoryField::Comment), std::string("UNDEF"));
    return m;
}

MemoriesForm LoadMemoriesForm(const MemoryLists& lists) {
    MemoriesForm form;
    for (int n = 0; n < 16; ++n) {
        const StoredMemory m = ReadStoredMemory(n);
        MemoryRow& row = form[static_cast<std::size_t>(n)];
        row.mode = PositionOf(lists.mode, m.mode);
        row.speed = PositionOf(lists.speed, m.speed);
        row.shift = PositionOf(lists.shift, m.shift);
        row.mark = PositionOf(lists.mark, m.mark);
        row.comment = m.comment;
    }
    return form;
}

std::vector<StoreWrite> MemoryWrites(const MemoriesForm& form, const MemoryLists& lists) {
    std::vector<StoreWrite> writes;
    for (int n = 0; n < 16; ++n) {
        const MemoryRow& row = form[static_cast<std::size_t>(n)];
        writes.push_back({MemoryValueName(n, MemoryField::Mode), std::int32_t{DataAt(lists.mode, row.mode)}});
        writes.push_back({MemoryValueName(n, MemoryField::Speed), std::int32_t{DataAt(lists.speed, row.speed)}});
        writes.push_back({MemoryValueName(n, MemoryField::Shift), std::int32_t{DataAt(lists.shift, row.shift)}});
        writes.push_back({MemoryValueName(n, MemoryField::Mark), std::int32_t{DataAt(lists.mark, row.mark)}});
        writes.push_back({MemoryValueName(n, MemoryField::Comment), row.comment.substr(0, kMaxCommentLength)});
    }
    return writes;
}

void StoreMemories(const MemoriesForm& form, const MemoryLists& lists) {
    for (const StoreWrite& w : MemoryWrites(form, lists)) {
        if (const auto* number = std::get_if<std::int32_t>(&w.value)) {
            WriteRegValue(kAppKey, "", w.name, *number);
        } else {
            WriteRegValue(kAppKey, "", w.name, std::get<std::string>(w.value));
        }
    }
}

void FillRowFromDecoder(MemoryRow& row, const MemoryLists& lists, const ParameterTables& tables,
                        const DecoderReading& reading) {
    // The mode as the status frame decoder names it: the first table name holding the panel's text.
    const std::string_view mode = TrimSpaces(reading.mode);
    if (!mode.empty()) {
        for (int k = 0; k <= tables.ModeMax && k < static_cast<int>(tables.ModeNames.size()); ++k) {
            if (tables.ModeNames[static_cast<std::size_t>(k)].find(mode) != std::string::npos) {
                for (std::size_t i = 0; i < lists.mode.size(); ++i) {
                    if (lists.mode[i].data == k) {
                        row.mode = static_cast<int>(i);
                    }
                }
                break;
            }
        }
    }
    auto set = [](int& position, const std::vector<ListEntry>& list, std::string_view text) {
        const int at = text.empty() ? -1 : PositionOfText(list, text);
        if (at >= 0) {
            position = at;
        }
    };
    set(row.speed, lists.speed, TrailingNumber(reading.speed));
    set(row.shift, lists.shift, TrailingNumber(reading.shift));
    set(row.mark, lists.mark, TrailingNumber(reading.mark));
}

}  // namespace q7400
