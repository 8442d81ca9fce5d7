// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "state_documents.h"

#include <QString>
#include <QStringList>

namespace faults {

// The well-behaved module the fault tests end each case with: the simulator serving these relays.
inline const QString modulePassword = QStringLiteral("kq7zv");

// The simulator's default names; every third relay on.
[[nodiscard]] RelayFaces moduleRelays();

// The simulator's arguments for that module: its password and the states; the names are its own.
[[nodiscard]] QStringList moduleArguments();

} // namespace faults
