/*
 * Maps the option record to and from the settings store, one key per field, and stores the main
 * window's place. LoadOptions reads every key and packs the stored keywords. SaveOptions writes
 * the keys in the dialog's order, then clears every keyword slot and rewrites the non-empty
 * keywords from slot 0.
 */
#include "core/settings/Options.h"

namespace q7400 {

OptionRecord LoadOptions(const SettingsStore& store) {
    OptionRecord o;
    o.AutoCwLin = store.flag(Key::AutoCwLin);
    o.ConvertEOL = store.flag(Key::ConvertEOL);
    o.WaitTime = store.number(Key::WaitTime);
    o.AutoLogst = store.flag(Key::AutoLogst);
    o.AutoSynop = store.flag(Key::AutoSynop);
    o.MesgBeeps = store.flag(Key::MesgBeeps);
    o.BellBeeps = store.flag(Key::BellBeeps);
    o.LookWords = store.flag(Key::LookWords);
    o.ApplNames = store.text(Key::ApplNames);
    o.LogFolder = store.text(Key::LogFolder);
    o.TimeStamp[0] = store.flag(Key::STimeStamp);
    o.MesgBlocs[0] = store.number(Key::SMesgBlocs);
    o.TimeStamp[1] = store.flag(Key::FTimeStamp);
    o.MesgBlocs[1] = store.number(Key::FMesgBlocs);
    o.PrinterId = store.number(Key::PrinterId);
    o.PromVers = store.number(Key::PromVers);
    o.ViewLines = ClampViewLines(store.number(Key::ViewLines));
    // Keywords are packed from the first slot in the order of their numbers, gaps closed.
    std::size_t n = 0;
    for (int d = 0; d < kStoredKeywords; ++d) {
        KeywordSlot k = store.keyword(d);
        if (!k.text.empty()) {
            o.Keywords[n++] = std::move(k);
        }
    }
    return o;
}

void SaveOptions(const OptionRecord& o, const SettingsStore& store) {
    // A check box is stored as the number 1 or 0.
    auto box = [](bool ticked) { return std::int32_t{ticked ? 1 : 0}; };
    store.set(Key::SMesgBlocs, std::int32_t{o.MesgBlocs[0]});
    store.set(Key::STimeStamp, box(o.TimeStamp[0]));
    store.set(Key::FMesgBlocs, std::int32_t{o.MesgBlocs[1]});
    store.set(Key::FTimeStamp, box(o.TimeStamp[1]));
    store.set(Key::AutoLogst, box(o.AutoLogst));
    store.set(Key::MesgBeeps, box(o.MesgBeeps));
    store.set(Key::BellBeeps, box(o.BellBeeps));
    store.set(Key::ApplNames, o.ApplNames);
    // Written once chosen; a store that never had one is left without it.
    if (!o.LogFolder.empty() || store.text(Key::LogFolder) != o.LogFolder) {
        store.set(Key::LogFolder, o.LogFolder);
    }
    store.set(Key::AutoSynop, box(o.AutoSynop));
    store.set(Key::ConvertEOL, box(o.ConvertEOL));
    store.set(Key::WaitTime, o.WaitTime);
    store.set(Key::AutoCwLin, box(o.AutoCwLin));
    store.set(Key::PrinterId, std::int32_t{o.PrinterId});
    store.set(Key::PromVers, std::int32_t{o.PromVers});
    store.set(Key::ViewLines, o.ViewLines);
    // All slots are cleared first, so a keyword from a longer earlier list does not stay behind
    // the new ones.
    for (int k = 0; k < kStoredKeywords; ++k) {
        store.setKeyword(k, KeywordSlot{});
    }
    // n advances only for written keywords, so empty entries in the record leave no gaps in the
    // store.
    int n = 0;
    for (const KeywordSlot& k : o.Keywords) {
        if (!k.text.empty()) {
            store.setKeyword(n++, k);
        }
    }
}

bool SaveLookWords(const OptionRecord& options, const SettingsStore& store) {
    return store.setFlag(Key::LookWords, options.LookWords);
}

WindowPlace LoadWindowPlace(const SettingsStore& store) {
    return WindowPlace{store.number(Key::X), store.number(Key::Y)};
}

bool SaveWindowGeometry(const SettingsStore& store, double left, double top, double width, double height) {
    bool ok = store.set(Key::X, left);
    // Each set is on the left of &&, so it runs even after an earlier write has failed.
    ok = store.set(Key::Y, top) && ok;
    ok = store.set(Key::W, width) && ok;
    return store.set(Key::H, height) && ok;
}

}  // namespace q7400
