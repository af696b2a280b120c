// Helpers shared by the SYNOP tests: run text through the stream finder and look at the flat fields.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/synop/SynopFormat.h"
#include "core/synop/SynopStream.h"

namespace q7400::synop::test {

inline std::vector<Report> decodeText(const std::string& text, StreamOptions options = {}) {
    std::vector<Report> out;
    SynopStream stream([&out](Report&& r) { out.push_back(std::move(r)); }, options);
    stream.feed(text);
    stream.forceDecode();
    return out;
}

inline std::vector<Report> decodeStrict(const std::string& text) {
    StreamOptions o;
    o.repair = false;
    return decodeText(text, o);
}

// Flat fields by name, values as JSON literals ("12.8", "\"KT\"").
inline std::map<std::string, std::string> fieldMap(const Report& r) {
    std::map<std::string, std::string> m;
    for (auto& [k, v] : fieldList(r.fields)) {
        m[k] = v;
    }
    return m;
}

}  // namespace q7400::synop::test
