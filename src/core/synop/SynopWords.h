// Decoded values in words for the component window: weather, cloud, visibility, wind, position.
// Plain C++ (no Qt); texts are Latin-1.
#pragma once

#include <string>

#include "core/synop/SynopReport.h"

namespace q7400::synop {

std::string weatherWords(const Fields& f);                    // present weather (ww) in words, empty when not reported
std::string cloudWords(const Fields& f);                      // total cover and the low, middle and high cloud types
std::string visibilityWords(const Fields& f);                 // "25 km", "< 50 m"
std::string windWords(const Fields& f);                       // "250\xB0 12 KT", "calm", "variable 3 m/s"
std::string pressureWords(const Fields& f);                   // sea-level pressure, else station pressure
std::string temperatureWords(const Fields& f);                // "17.1 / 12.8 \xB0C"
std::string positionWords(const Fields& f);                   // "55.6N 5.1W"
std::string coordinateWords(double degrees, bool longitude);  // one coordinate: "55.6N", "5.1W"

}  // namespace q7400::synop
