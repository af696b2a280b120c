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

// Code figures in words, for the meanings of single groups. Each gives an empty text for a figure its
// code table leaves unused.
std::string presentWeatherWords(int ww, bool automatic);  // ww (4677), or wawa (4680) when automatic
std::string pastWeatherWords(int w, bool automatic);      // W1/W2 (4561), or Wa1/Wa2 (4531) when automatic
std::string visibilityCodeWords(int vv);                  // VV (4377): "1.5 km"
std::string cloudBaseWords(int h);                        // h (1600): "600-1000 m"
std::string lowCloudWords(int cl);                        // CL (0513), "no low cloud" for 0
std::string middleCloudWords(int cm);                     // CM (0515)
std::string highCloudWords(int ch);                       // CH (0509)
std::string genusWords(int c);                            // C (0500): "cumulus"
std::string directionWords(int d);                        // 0700: "NE", ..., "N"; 0 "stationary"
std::string tendencyWords(int a);                         // a (0200)
std::string groundWords(int e);                           // E (0901): state of the ground without snow
std::string snowGroundWords(int e);                       // E' (0975): state of the ground with snow or ice
std::string cloudTopWords(int ct);                        // Ct (0552): description of the top of cloud
std::string periodWords(int tt);                          // tt (4077): "36 min", "6-7 h"

}  // namespace q7400::synop
