// The "Memories" dialog without its widgets: the entries of each row's four stepped lists
// with the table index each stands for, the sixteen rows read from the store, OK's writes in their order, and
// the Num(n) button's filling of a row from the decoder's last status frame. The stored indices are read here
// the same way for the dialog and for the memory buttons' tooltips (LoadMemories).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/DecoderStatus.h"
#include "core/model/ParameterTables.h"
#include "core/settings/Settings.h"

namespace q7400 {

// The store reads a longer string back as its default, so the comment box takes no more.
inline constexpr std::size_t kMaxCommentLength = 1024;
inline constexpr const char* kNumToolTip = "Store current values in memory";

struct ListEntry {
    std::string text;
    int data = 0;  // the table index the entry stands for
};

struct MemoryLists {
    std::vector<ListEntry> mode;  // ModeNames 0..ModeMax, less 22 and 23 under V7.5
    std::vector<ListEntry> speed;
    std::vector<ListEntry> shift;
    std::vector<ListEntry> mark;
};
MemoryLists BuildMemoryLists(const ParameterTables& tables, int promVers);

// The list position whose entry stands for data, searched from the first position; 0 when none does.
int PositionOf(const std::vector<ListEntry>& list, int data);

// One row of the dialog: the shown (and selected) position of each list, and the comment.
struct MemoryRow {
    int mode = 0;
    int speed = 0;
    int shift = 0;
    int mark = 0;
    std::string comment;
    friend bool operator==(const MemoryRow&, const MemoryRow&) = default;
};
using MemoriesForm = std::array<MemoryRow, 16>;

// Dialog load: each row shows its stored values; an index the list does not offer shows the first entry.
MemoriesForm LoadMemoriesForm(const MemoryLists& lists, const SettingsStore& store);

// What OK stores, memory by memory: the selected entries' indices and the comment, cut to kMaxCommentLength.
std::array<StoredMemory, 16> MemoriesOf(const MemoriesForm& form, const MemoryLists& lists);
// OK's writes: for each memory in order, _Mod, _Spd, _Sht, _Mkf and _Cmt; a failed write does not stop the
// others.
void StoreMemories(const MemoriesForm& form, const MemoryLists& lists, const SettingsStore& store);
// Num(n): sets the row's lists to the reading's values; a value the list does not offer leaves that list as
// it was. Nothing is stored.
void FillRowFromDecoder(MemoryRow& row, const MemoryLists& lists, const DecoderStatus& status);

}  // namespace q7400
