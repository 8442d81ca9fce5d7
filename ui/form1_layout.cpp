// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "form1_layout.h"

#include "panel/relay_box_name.h"
#include "ui/build_settings.h"

#include <algorithm>
#include <array>

namespace ui {

namespace {

using enum ControlKind;
using enum TextAlignment;
using enum Echo;

// Holds the window's layout as one compile-time table and answers questions about it: which
// controls there are, where each one lies in pixels, and what text and alignment Qt should give
// it. Form1::buildControls walks the table from top to bottom and creates each control inside a
// container it looks up by name, so the order of the rows matters. Three static assertions check
// the table while it compiles, so a row that breaks a layout rule stops the build instead of
// showing up as a misplaced or missing control. The lookups below them rely on those checks, and
// the pointers and spans they hand out refer to the table itself.
constexpr std::string_view window{};

// clang-format off
constexpr std::array controls{
    //          name               kind        container        text          left   top   width height tab  align
    ControlSpec{"relaysFrame",     frame,      window,          "Relays",      120,  120,  7455, 2895,  9},
    ControlSpec{"relay1",          checkBox,   "relaysFrame",   "Check1",      240,  480,  1335,  375, 10},
    ControlSpec{"relay2",          checkBox,   "relaysFrame",   "Check1",      240, 1080,  1575,  315, 11},
    ControlSpec{"relay3",          checkBox,   "relaysFrame",   "Check2",      240, 1560,  1695,  495, 12},
    ControlSpec{"relay4",          checkBox,   "relaysFrame",   "Check3",      240, 2160,  1455,  375, 13},
    ControlSpec{"relay5",          checkBox,   "relaysFrame",   "Check4",     2040,  480,  1215,  375, 14},
    ControlSpec{"relay6",          checkBox,   "relaysFrame",   "Check5",     2040,  960,  1575,  495, 15},
    ControlSpec{"relay7",          checkBox,   "relaysFrame",   "Check6",     2040, 1560,  1695,  495, 16},
    ControlSpec{"relay8",          checkBox,   "relaysFrame",   "Check7",     2040, 2160,  1455,  435, 17},
    ControlSpec{"relay9",          checkBox,   "relaysFrame",   "Check8",     3960,  480,  1335,  375, 18},
    ControlSpec{"relay10",         checkBox,   "relaysFrame",   "Check9",     3960,  960,  1215,  615, 19},
    ControlSpec{"relay11",         checkBox,   "relaysFrame",   "Check10",    3960, 1680,  1215,  255, 20},
    ControlSpec{"relay12",         checkBox,   "relaysFrame",   "Check11",    3960, 2160,   975,  495, 21},
    ControlSpec{"relay13",         checkBox,   "relaysFrame",   "Check12",    5640,  480,  1095,  375, 22},
    ControlSpec{"relay14",         checkBox,   "relaysFrame",   "Check13",    5640, 1080,  1335,  375, 23},
    ControlSpec{"relay15",         checkBox,   "relaysFrame",   "Check14",    5640, 1560,  1335,  495, 24},
    ControlSpec{"relay16",         checkBox,   "relaysFrame",   "Check15",    5640, 2160,  1215,  495, 25},
    ControlSpec{"settingsFrame",   frame,      window,          "Settings",   7800,  120,  3615, 2895,  5},
    ControlSpec{"Label1",          label,      "settingsFrame", "IP",          480,  360,   855,  255,  6, right},
    ControlSpec{"Label2",          label,      "settingsFrame", "Port",        480,  840,   855,  255,  7, right},
    ControlSpec{"Label3",          label,      "settingsFrame", "Password",    240, 1320,  1095,  255,  8, right},
    ControlSpec{"ipTextBox",       textBox,    window,          build_settings::defaultAddress,
                                                                              9240,  480,  1815,  375,  2},
    ControlSpec{"portTextBox",     textBox,    window,          "6363",       9240,  960,  1815,  375,  3},
    ControlSpec{"passwordTextBox", textBox,    window,          build_settings::defaultPassword,
                                                                              9240, 1440,  1815,  375,  4, left, masked},
    ControlSpec{"connectButton",   pushButton, window,          "Refresh",    8040, 2040,  3015,  735,  0},
    ControlSpec{"statusLabel",     label,      window,          "",           2520, 3240,  8775,  255,  1, centre},
    ControlSpec{"Picture1",        pictureBox, window,          "",            120, 3120,  2175,  495, 26},
};
// clang-format on

// The window is laid out in whole pixels at 96 dots per inch; high-DPI scaling is Qt's business.
constexpr bool wholePixels(int twips) {
    // twipsToPixels divides integers and drops the remainder, so a row that failed here would
    // shift silently: 375 gives exactly 25 pixels, but 380 would give 25 as well.
    return twips % twipsPerPixel == 0;
}

constexpr bool allInWholePixels() {
    for (const ControlSpec& control : controls) {
        if (!wholePixels(control.left) || !wholePixels(control.top) || !wholePixels(control.width) ||
            !wholePixels(control.height)) {
            return false;
        }
    }
    // The window's own size is held to the same rule: 11490 by 3675 twips is 766 by 245 pixels.
    return wholePixels(clientWidthTwips) && wholePixels(clientHeightTwips);
}
static_assert(allInWholePixels());

// Each control is created inside a container that already exists.
constexpr bool containersComeFirst() {
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].container.empty()) {
            continue;
        }
        bool found = false;
        // Only rows before i count, and only frames, because buildControls looks the container up
        // as a QGroupBox that it has already created. This also means that following containers
        // upwards moves to an earlier row each time and must end.
        for (std::size_t j = 0; j < i; ++j) {
            found = found ||
                    (controls[j].name == controls[i].container && controls[j].kind == ControlKind::frame);
        }
        if (!found) {
            return false;
        }
    }
    return true;
}
static_assert(containersComeFirst());

// Relay N's box is the table's row N, right after the Relays frame.
constexpr const ControlSpec& relayRow(device::RelayIndex relay) {
    // The added 1 skips the Relays frame in row 0, so relay 5 is found at index 5. An index past
    // the table fails the build in a constant expression and throws std::out_of_range at run time.
    return controls.at(static_cast<std::size_t>(relay - device::firstRelay) + 1);
}

// The relay boxes are relay 1 … 16 in order, each named as the controller looks it up.
constexpr bool relayBoxesNamedForThePanel() {
    for (device::RelayIndex relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        const ControlSpec& row = relayRow(relay);
        if (row.kind != ControlKind::checkBox || panel::relayOfBoxName(row.name) != relay) {
            return false;
        }
    }
    // The loop above looks only at the rows where relay boxes are expected; the count catches an
    // additional check box elsewhere in the table.
    std::size_t checkBoxes = 0;
    for (const ControlSpec& control : controls) {
        checkBoxes += control.kind == ControlKind::checkBox ? 1 : 0;
    }
    return checkBoxes == device::relayCount;
}
static_assert(relayBoxesNamedForThePanel());

} // namespace

std::span<const ControlSpec> form1Controls() {
    return controls;
}

QString qText(std::string_view text) {
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

Qt::Alignment qtAlignment(TextAlignment alignment) {
    switch (alignment) {
    case TextAlignment::right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case TextAlignment::centre:
        return Qt::AlignCenter;
    case TextAlignment::left:
        // Left leaves the switch for the shared return below, which also gives a value outside the
        // enumeration a valid alignment.
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

const ControlSpec* findControl(std::string_view name) {
    // Searches linearly and returns the first match, so of two rows with the same name the later
    // one could not be reached.
    const auto* found = std::ranges::find(controls, name, &ControlSpec::name);
    return found == controls.end() ? nullptr : found;
}

QRect pixelRect(const ControlSpec& control) {
    // QRect takes left, top, width and height in this order. For ipTextBox that gives 616, 32, 121
    // and 25.
    return {twipsToPixels(control.left), twipsToPixels(control.top), twipsToPixels(control.width),
            twipsToPixels(control.height)};
}

QRect windowPixelRect(std::string_view name) {
    const ControlSpec* control = findControl(name);
    if (control == nullptr) {
        return {};
    }
    QRect rect = pixelRect(*control);
    // Each step adds the container's top-left corner and leaves the size alone. Label1 lies at
    // (32, 24) in settingsFrame, which lies at (520, 8), so it ends up at (552, 32). The walk
    // stops at a control placed directly on the window, as its container matches no row.
    for (const ControlSpec* container = findControl(control->container); container != nullptr;
         container = findControl(container->container)) {
        rect.translate(pixelRect(*container).topLeft());
    }
    return rect;
}

std::string_view relayPlaceholderCaption(int relay) {
    // The range is checked on the plain int, before the cast to RelayIndex could change the value.
    // Without it, 17 would reach the row after the last relay box and return "Settings".
    if (relay < device::firstRelay || relay > device::lastRelay) {
        return {};
    }
    return relayRow(static_cast<device::RelayIndex>(relay)).text;
}

} // namespace ui
