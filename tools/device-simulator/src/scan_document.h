#pragma once

#include <string>

// A one-page PDF such as a scan produces, small but well formed (cross-reference
// offsets computed), with the page's text saying when it was "scanned".
std::string scan_document(const std::string& caption);
