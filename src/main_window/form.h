#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// Quillet's window as data, plain C++: each front builds the same window from it.
namespace form {

enum class Kind { Label, TextBox, Button };
/// The dialog face at 8.25 points, or the title's Arial at 11.25 points, bold and italic.
enum class Font { Dialog, Title };
enum class Align { Left, Right };
/// What a click on a button does: the window's handler of that name.
enum class Action { None, BrowseInputFile, BrowseOutputFile, GenerateOutput, ExitProgram };

struct Control {
    Kind kind = Kind::Label;
    std::string_view name{};
    std::string_view caption{};
    // Twips of the client area.
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    Font font = Font::Dialog;
    std::uint32_t colour = 0;  // of the text, 0xRRGGBB; 0 keeps the system's
    Align align = Align::Left;
    bool wraps = false;             // at word boundaries, where one line does not fit
    std::string_view labelledBy{};  // the label that names a text box for assistive technology
    // What assistive technology reads after the name: it tells apart controls of one caption.
    std::string_view description{};
    Action action = Action::None;
};

inline constexpr std::string_view kTitle = "Quillet Version 1.2";
inline constexpr int kClientWidth = 9075;  // twips
inline constexpr int kClientHeight = 3705;
inline constexpr double kDialogPoints = 8.25;
inline constexpr double kTitlePoints = 11.25;

/// Every control, in the order they are made: a later one is drawn over an earlier one where
/// they overlap, as the input box over its label.
// clang-format off: one control a row reads as the table it is
inline constexpr std::array<Control, 10> kControls = {{
    {.kind = Kind::Label,
     .name = "Label4",
     .caption = "Varnis Tormelo Quillet",
     .left = 2160,
     .top = 0,
     .width = 4335,
     .height = 375,
     .font = Font::Title,
     .colour = 0x0000FF},
    {.kind = Kind::Label,
     .name = "Label3",
     .caption = "This program creates a comma delimited file from one or more Tormelo job "
                "statistics files.",
     .left = 2160,
     .top = 360,
     .width = 4215,
     .height = 615,
     .wraps = true},
    {.kind = Kind::Label,
     .name = "Label1",
     .caption = "Job Statistics Files:",
     .left = 120,
     .top = 1200,
     .width = 1815,
     .height = 255},
    {.kind = Kind::TextBox,
     .name = "txtInputFile",
     .left = 1560,
     .top = 1200,
     .width = 4935,
     .height = 285,
     .labelledBy = "Label1",
     .description = "The names of the chosen job statistics files"},
    {.kind = Kind::Button,
     .name = "cmdBrowseInputFile",
     .caption = "Browse...",
     .left = 6600,
     .top = 1200,
     .width = 975,
     .height = 375,
     .description = "Choose the job statistics files",
     .action = Action::BrowseInputFile},
    {.kind = Kind::Label,
     .name = "Label2",
     .caption = "Output File:",
     .left = 480,
     .top = 1800,
     .width = 975,
     .height = 255,
     .align = Align::Right},
    {.kind = Kind::TextBox,
     .name = "txtOutputFile",
     .left = 1560,
     .top = 1800,
     .width = 4935,
     .height = 285,
     .labelledBy = "Label2",
     .description = "The path of the comma delimited file to write"},
    {.kind = Kind::Button,
     .name = "cmdBrowseOutputFile",
     .caption = "Browse...",
     .left = 6600,
     .top = 1800,
     .width = 975,
     .height = 375,
     .description = "Choose the output file",
     .action = Action::BrowseOutputFile},
    {.kind = Kind::Button,
     .name = "cmdImport",
     .caption = "Generate Output File",
     .left = 6480,
     .top = 2520,
     .width = 1215,
     .height = 495,
     .wraps = true,
     .description = "Convert the job statistics files into the output file",
     .action = Action::GenerateOutput},
    {.kind = Kind::Button,
     .name = "cmdExit",
     .caption = "Exit",
     .left = 7920,
     .top = 2520,
     .width = 1095,
     .height = 495,
     .description = "Close Quillet",
     .action = Action::ExitProgram},
}};
// clang-format on

/// The keyboard focus order; the first takes the focus at start. Labels take none.
inline constexpr std::array<std::string_view, 6> kTabOrder = {
    "txtInputFile",       "cmdImport",           "txtOutputFile",
    "cmdBrowseInputFile", "cmdBrowseOutputFile", "cmdExit"};

/// Where a length in twips lands on a screen of the given dots per inch: 15 twips a pixel at 96.
constexpr int toPixels(int twips, int dpi) {
    return twips * dpi / 1440;
}

}  // namespace form
