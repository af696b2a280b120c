// The C interface of the SYNOP decoder component (libnimbrelctl.so), in the order of its operations, and
// the function-pointer types a host uses after loading it. Integers are 32-bit; true is -1; geometry is
// in twips (1/1440 inch). Every operation but OpenSynop does nothing until OpenSynop answered non-zero.
#pragma once

#include <cstdint>

#if defined(NIMBRELCTL_BUILD)
#define NIMBRELCTL_API extern "C" __attribute__((visibility("default")))
#else
#define NIMBRELCTL_API extern "C"
#endif

// 1: creates the component and its window; non-zero when usable (needs a running Qt application).
NIMBRELCTL_API std::int32_t OpenSynop(std::int32_t unused);
// 2: decodes what is pending, closes the window and frees the component.
NIMBRELCTL_API std::int32_t CloseSynop(std::int32_t unused);
// 3: decodes the report in progress now and shows the window.
NIMBRELCTL_API std::int32_t ForceDecode(std::int32_t unused);
// 4-11: the window's geometry in twips.
NIMBRELCTL_API std::int32_t GetTop();
NIMBRELCTL_API std::int32_t SetTop(std::int32_t twips);
NIMBRELCTL_API std::int32_t GetLeft();
NIMBRELCTL_API std::int32_t SetLeft(std::int32_t twips);
NIMBRELCTL_API std::int32_t GetWidth();
NIMBRELCTL_API std::int32_t SetWidth(std::int32_t twips);
NIMBRELCTL_API std::int32_t GetHeight();
NIMBRELCTL_API std::int32_t SetHeight(std::int32_t twips);
// 12: received teleprinter text, NUL-terminated, 8-bit (Latin-1). The text is read, not kept.
NIMBRELCTL_API std::int32_t FeedText(char* text);
// 13: repair of radio damage: non-zero on (the default), 0 strict.
NIMBRELCTL_API std::int32_t SetOptionA(std::int32_t on);
// 14: the host's name, shown in the window title and used in the export file name.
NIMBRELCTL_API std::int32_t SetHostName(char* name);
// 15: reports whose AAXX / BBXX was missed are found by their shape: non-zero on (the default), 0 only
// after a header.
NIMBRELCTL_API std::int32_t SetOptionB(std::int32_t on);

namespace q7400::nimbrel {
using IntInFn = std::int32_t (*)(std::int32_t);  // OpenSynop, CloseSynop, ForceDecode, Set*, SetOption*
using IntOutFn = std::int32_t (*)();             // Get*
using TextFn = std::int32_t (*)(char*);          // FeedText, SetHostName
}  // namespace q7400::nimbrel
