#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// The files a run makes beside its output, by one spelling: hidden names of their own, with the
// maker's process number, so that what a run that ended without a word left can be told.

inline constexpr std::wstring_view kBesidePrefix = L"~quillet-";
inline constexpr std::wstring_view kNewEnding = L".tmp";  // the new rows
// The old output, while the new takes its place.
inline constexpr std::wstring_view kOldEnding = L".old";

/// A new name in `folder` (ending in its separator) for a file beside the output: the process's
/// number and 64 random bits, then `ending`.
std::wstring besideName(const std::wstring& folder, std::wstring_view ending);
/// Removes from `folder` the hidden files of runs whose process has ended: new rows, and old
/// outputs when `outputThere` (the output's name held a file before this run made one), never
/// the two a replace left half done.
void removeLeftovers(const std::wstring& folder, bool outputThere);
