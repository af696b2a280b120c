// Writes decoded reports as one-line JSON objects and as CSV rows (the command-line tool's and the
// component window's export format). Texts are Latin-1 inside; JSON output is UTF-8.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/synop/SynopReport.h"

namespace q7400::synop {

// The flat values of a report, in the order of the CSV columns and JSON "fields": name and value text
// (a JSON literal: number, or string in quotes). Missing values are left out.
std::vector<std::pair<std::string, std::string>> fieldList(const Fields& f);

// Names of every flat field, in column order.
const std::vector<std::string>& fieldNames();

// {"report": ..., "kind": ..., "fields": {...}, "repairs": [...], "groups": [...]} on one line.
std::string toJson(const Report& r);

std::string csvHeader();
std::string toCsvRow(const Report& r);

// Latin-1 text as a JSON string literal (with quotes).
std::string jsonString(const std::string& latin1);

}  // namespace q7400::synop
