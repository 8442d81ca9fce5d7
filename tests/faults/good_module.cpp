// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "good_module.h"

namespace faults {

// Gives the relay faces a fault test expects and the command line that makes the simulator serve
// them; moduleArguments() takes its states from moduleRelays(), so both sides agree.
RelayFaces moduleRelays() {
    RelayFaces relays = defaultRelays();
    for (std::size_t i = 0; i < relays.size(); ++i) {
        // i counts from 0, so relays 3, 6, 9, 12 and 15 are on.
        relays.at(i).state = (i + 1) % 3 == 0 ? panel::checkChecked : panel::checkClear;
    }
    return relays;
}

QStringList moduleArguments() {
    QStringList arguments{QStringLiteral("--password"), modulePassword};
    const RelayFaces relays = moduleRelays();
    for (std::size_t i = 0; i < relays.size(); ++i) {
        arguments << QStringLiteral("--state") << QStringLiteral("%1=%2").arg(i + 1).arg(relays.at(i).state);
    }
    return arguments;
}

} // namespace faults
