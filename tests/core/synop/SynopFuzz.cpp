// Feeds arbitrary bytes to the stream finder and decoder in chunks of arbitrary size, in both modes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/synop/SynopFormat.h"
#include "core/synop/SynopStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace q7400::synop;
    if (size < 2) {
        return 0;
    }
    StreamOptions options;
    options.repair = (data[0] & 1) == 0;
    options.startOnHeader = (data[0] & 2) != 0;
    const std::size_t chunk = 1 + data[1] % 64;
    std::size_t sink = 0;
    SynopStream stream([&sink](Report&& r) { sink += toJson(r).size() + toCsvRow(r).size(); }, options);
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    for (std::size_t i = 0; i < text.size(); i += chunk) {
        stream.feed(text.substr(i, chunk));
        if (stream.pendingSize() >
            SynopStream::kMaxLine + SynopStream::kMaxReportGroups * (SynopStream::kMaxToken + 1) + 64) {
            __builtin_trap();  // the pending text must stay bounded
        }
    }
    stream.forceDecode();
    return static_cast<int>(sink & 0);
}
