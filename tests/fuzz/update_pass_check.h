// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "scan_properties.h"

#include <QString>

namespace fuzz {

// Runs the panel's update pass over the document with a stand-in window and checks it against the
// direct scan: it writes the names and values of relays 1 … 16 in order and nothing more, stops where
// the scan failed or a check box refused the state, says "Error" exactly when it stopped early, starts
// no request from the Click notifications its own changes raise, and sets userClick again.
void checkUpdatePass(const QString& document, const ScanRecord& record);

} // namespace fuzz
