// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "panel/tests/fake_panel_view.h"
#include "panel_lines.h"
#include "state_documents.h"

#include <QStringList>

namespace faults {

// The listing of boxes that show these names and states, relay 1 first.
inline QStringList panelLines(const RelayFaces& relays) {
    QStringList lines;
    for (int relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        const RelayFace& face = relays.at(static_cast<std::size_t>(relay - 1));
        lines << relayLine(relay, face.name, face.state);
    }
    return lines;
}

// The window without widgets as a panel listing.
inline QStringList panelLines(const FakePanelView& view) {
    return panelLines(view.faces());
}

} // namespace faults
